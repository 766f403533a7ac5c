/*
 * Maps each command number to a maker for one CCommunicateVx class and to whether that class works
 * on a settings record. The table is a function-local static, built on first use, and its position
 * is the command number. CommandTakesRecord and CreateCommand both index it after a bounds check:
 * an out-of-range number gives false or nullptr.
 */
#include "commands/command_factory.h"

#include <array>

#include "commands/communicate_vp.h"
#include "commands/communicate_vsp.h"
#include "commands/connect_commands.h"
#include "commands/front_value_commands.h"
#include "commands/mux_commands.h"
#include "commands/setting_commands.h"

namespace {

using Maker = std::unique_ptr<CCommunicateVx> (*)(CInstrumentLink&, IUserPrompt&, MeasSetData*);

// One table entry: how to build the command and whether it needs a record.
struct SCommandRow {
    Maker Make;
    bool TakesRecord;
};

// The lambda captures nothing, so it converts to the plain function pointer Maker; a single
// template therefore serves every command class.
template <typename T> SCommandRow Row(bool takesRecord)
{
    return { [](CInstrumentLink& link, IUserPrompt& prompt, MeasSetData* settings) -> std::unique_ptr<CCommunicateVx> {
                return std::make_unique<T>(link, prompt, settings);
            },
        takesRecord };
}

// The trailing index comments mark positions, so inserting a row shifts every later command
// number.
const std::array<SCommandRow, CommandNo::kCount>& CommandTable()
{
    static const std::array<SCommandRow, CommandNo::kCount> table {
        Row<CCommunicateInit>(true), // 0
        Row<CCommunicateMux>(true),
        Row<CCommunicateSetStart>(false),
        Row<CCommunicateMiscOff>(true),
        Row<CCommunicateAutoSelfCalib>(true),
        Row<CCommunicateBeepHiInLo>(true), // 5
        Row<CCommunicateLowPower>(true),
        Row<CCommunicateRange>(true),
        Row<CCommunicateContactCheck>(true),
        Row<CCommunicateLpRange>(true),
        Row<CCommunicateLpContactCheck>(true), // 10
        Row<CCommunicateAutoRange>(true),
        Row<CCommunicate0Adj>(true),
        Row<CCommunicateSpeed>(true),
        Row<CCommunicateOvc>(true),
        Row<CCommunicateMeasCurr>(true), // 15
        Row<CCommunicate100MPrec>(true),
        Row<CCommunicateAutoHold>(true),
        Row<CCommunicateContactImprv>(true),
        Row<CCommunicateComparator>(true),
        Row<CCommunicateAverage>(true), // 20
        Row<CCommunicateDelay>(true),
        Row<CCommunicateTc>(true),
        Row<CCommunicateDeltaT>(true),
        Row<CCommunicateScale>(true),
        Row<CCommunicateStatistics>(true), // 25
        Row<CCommunicateBin>(true),
        Row<CCommunicateCurrentErrorMode>(true),
        Row<CCommunicateOverRangeError>(true),
        Row<CCommunicatePureResistance>(true),
        Row<CCommunicateVp>(true), // 30
        Row<CCommunicateVsp>(true),
        Row<CCommunicateCh0Adj>(true),
        Row<CCommunicateMuxStastics>(true),
        Row<CCommunicateMuxBin>(true),
        Row<CCommunicateEnable0Adj>(true), // 35
        Row<CCommunicateExec0Adj>(true),
        Row<CCommunicateCheckFin0Adj>(false),
        Row<CCommunicateScanAbort>(false),
        Row<CCommunicateSetCh>(true),
        Row<CCommunicateSetEnd>(false), // 40
        Row<CCommunicateExit>(false),
    };
    return table;
}

} // namespace

bool CommandTakesRecord(int number)
{
    // The bounds check comes first, so a number of -1 or kCount returns false without indexing the
    // table.
    return number >= 0 && number < CommandNo::kCount && CommandTable()[static_cast<size_t>(number)].TakesRecord;
}

std::unique_ptr<CCommunicateVx> CreateCommand(
    int number, CInstrumentLink& link, IUserPrompt& prompt, MeasSetData* settings)
{
    if (number < 0 || number >= CommandNo::kCount)
        return nullptr;
    const SCommandRow& row = CommandTable()[static_cast<size_t>(number)];
    // A command that works on a record cannot run without one.
    if (row.TakesRecord && settings == nullptr)
        return nullptr;
    // Commands that take no record are always given nullptr, even when the caller passed a record.
    return row.Make(link, prompt, row.TakesRecord ? settings : nullptr);
}
