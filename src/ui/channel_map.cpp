/*
 * Paints a grid of kMapColumns × kMapRows tiles, one per channel from 1, laid out row by row. Each
 * tile is filled with the colour of its state and carries three lines: the caption in bold, Shown
 * or else Value, and the yield. SetTile replaces one tile and repaints only its rectangle, while
 * SetSelected repaints everything with a thick blue border on the chosen channel. TileRect derives
 * every rectangle from the current widget size, so painting and mouse hits always agree.
 */
#include "ui/channel_map.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kTileGap = 3;
constexpr double kSmallestPoints = 6.0;

QColor ColourOf(uint32_t rgb)
{
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

} // namespace

CChannelMap::CChannelMap(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("channelMap"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum); // the plot takes the height left
    // Every tile starts in the Waiting state with empty texts.
    for (int channel = 1; channel <= kMapColumns * kMapRows; ++channel)
        m_tiles[Index(channel)] = TileOf(channel, {}, nullptr, {}, TileState::Waiting);
}

size_t CChannelMap::Index(int channel)
{
    // Clamps, so an out-of-range channel maps to the first or last tile; SetTile checks the range
    // first so such a channel overwrites nothing.
    return static_cast<size_t>(std::clamp(channel, 1, kMapColumns * kMapRows) - 1);
}

void CChannelMap::SetTile(int channel, const ChannelTile& tile)
{
    if (channel < 1 || channel > kMapColumns * kMapRows)
        return;
    m_tiles[Index(channel)] = tile;
    update(TileRect(channel));
}

void CChannelMap::SetSelected(int channel)
{
    if (channel == m_selected)
        return;
    m_selected = channel;
    update();
}

QRect CChannelMap::TileRect(int channel) const
{
    const int index = static_cast<int>(Index(channel));
    // If kMapColumns were 8 and the width 803, each column is (803 - 3) / 8 = 100 px. Index 9 then
    // starts at x = 3 + 1 * 100 = 103 and is 97 wide, leaving a 3 px gap between tiles.
    const int width = (this->width() - kTileGap) / kMapColumns;
    const int height = (this->height() - kTileGap) / kMapRows;
    return { kTileGap + (index % kMapColumns) * width, kTileGap + (index / kMapColumns) * height, width - kTileGap,
        height - kTileGap };
}

void CChannelMap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont small = font();
    // Row height comes from the unshrunk font, so the three lines keep their places even when one
    // line's font gets smaller.
    const int lineHeight = QFontMetrics(small).height();
    for (int channel = 1; channel <= kMapColumns * kMapRows; ++channel) {
        const QRect box = TileRect(channel);
        const ChannelTile& tile = m_tiles[Index(channel)];
        painter.fillRect(box, ColourOf(TileColourRgb(tile.State)));
        painter.setPen(QPen(channel == m_selected ? Qt::blue : Qt::darkGray, channel == m_selected ? 3 : 1));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        const QRect text = box.adjusted(3, 2, -3, -2);
        const auto line = [&](int row, const std::string& value, bool bold) {
            QFont face = small;
            face.setBold(bold);
            // A narrow tile (a small screen) writes the text smaller before it would cut it.
            const QString whole = QString::fromStdString(value);
            // Shrinks in 0.5 pt steps until the text fits or the size reaches 6 pt; anything still
            // too wide is elided with an ellipsis.
            while (face.pointSizeF() > kSmallestPoints && QFontMetrics(face).horizontalAdvance(whole) > text.width())
                face.setPointSizeF(face.pointSizeF() - 0.5);
            painter.setFont(face);
            const QRect area(text.left(), text.top() + row * lineHeight, text.width(), lineHeight);
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(face).elidedText(QString::fromStdString(value), Qt::ElideRight, area.width()));
        };
        line(0, tile.Caption, true);
        line(1, tile.Shown.empty() ? tile.Value : tile.Shown, false);
        line(2, tile.Yield, false);
    }
}

void CChannelMap::mousePressEvent(QMouseEvent* event)
{
    // Points in the gaps between tiles belong to no tile, so a click there emits nothing.
    for (int channel = 1; channel <= kMapColumns * kMapRows; ++channel) {
        if (TileRect(channel).contains(event->position().toPoint())) {
            emit ChannelClicked(channel);
            return;
        }
    }
}
