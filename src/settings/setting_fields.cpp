#include "settings/setting_fields.h"

#include <algorithm>

#include "settings/file_item_table.h"
#include "settings/file_items.h"
#include "settings/model_info.h"

namespace {

using namespace file_items;

// The fields of one line (one element of a key at a table and channel) that differ.
void CompareLine(const ItemRow& row, const Where& left, const Where& right, std::vector<SettingFieldDifference>& out)
{
    const Refs leftRefs = row.Bind(left);
    const Refs rightRefs = row.Bind(right);
    for (size_t i = 0; i < row.Kinds.size(); ++i) {
        if (row.Kinds[i] == Kind::FileVer)
            continue; // the version every save writes, the same for both
        std::string leftText = FormatField(row.Kinds[i], leftRefs[i]);
        std::string rightText = FormatField(row.Kinds[i], rightRefs[i]);
        if (leftText != rightText)
            out.push_back({ row.Key, left.Table, left.Channel, left.Element, static_cast<int>(i), row.Channel,
                std::move(leftText), std::move(rightText) });
    }
}

void CompareRow(const ItemRow& row, MeasSetData& left, MeasSetData& right, int table, int channel,
    std::vector<SettingFieldDifference>& out)
{
    const int elements = row.IndexRule == Index::None
        ? 1
        : std::min(kZeroAdjSlots, std::max(row.WriteCount(left.ModelCode), row.WriteCount(right.ModelCode)));
    // Both sets are written as the current version: the version is never a difference.
    int32_t leftVersion = kCurrentFileVersion;
    int32_t rightVersion = kCurrentFileVersion;
    for (int element = 0; element < elements; ++element)
        CompareLine(
            row, { left, table, channel, element, leftVersion }, { right, table, channel, element, rightVersion }, out);
}

} // namespace

std::vector<SettingFieldDifference> DifferentFields(const MeasSetData& left, const MeasSetData& right)
{
    // The item table binds to writable fields; the comparison works on copies.
    MeasSetData a = left;
    MeasSetData b = right;
    std::vector<SettingFieldDifference> out;
    for (const ItemRow& row : GeneralRows())
        CompareRow(row, a, b, 0, 0, out);
    const bool withAtc = HasAtc(a.ModelCode) || HasAtc(b.ModelCode);
    for (int table = 0; table < 2; ++table) {
        for (int channel = 0; channel < kMuxChannels; ++channel) {
            for (const ItemRow& row : ChannelRows()) {
                if (withAtc || !IsAtcKey(row.Key))
                    CompareRow(row, a, b, table, channel, out);
            }
        }
    }
    return out;
}
