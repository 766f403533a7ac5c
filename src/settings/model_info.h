#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The instrument models and what each can do, in one table for every part of the system: the
// pages, the commands, the settings files, the acquisition and the simulator all ask it.
inline constexpr int32_t kModelUnset = 0;
inline constexpr int32_t kModelVx6207 = 8;
inline constexpr int32_t kModelVx6207_01 = 9;
inline constexpr int32_t kModelVx6207_02 = 10;
inline constexpr int32_t kModelVx6207_03 = 12;
inline constexpr int32_t kModelVx6207A_1 = 144;
inline constexpr int32_t kModelVx6207A_2 = 160;
inline constexpr int32_t kModelVx6208 = 2048;
// The model "--simulate" starts without a name, in the application and the command-line tool: the
// MUX model, which exercises every part of the program.
inline constexpr const char* kDefaultSimulatedModel = "VX6207-02";

// One row of the model table.
struct ModelInfo {
    int32_t Code = 0;
    std::string Name; // as the instrument names itself in its identity
    // The caption of the system's questions and progress texts; settings made for one model may be
    // taken over for another of the same family.
    std::string Family = "VX6207";
    // The instrument's name in the MUX step list's "Inst" cell.
    std::string MuxInstrument = "VX6207";
    bool InChoiceList = false; // offered in the operator's model choice
    bool Extended = false; // one more, lower range and one more zero-adjust range
    bool Mux = false; // drives the MUX unit
    bool Atc = false; // A-TC: a MUX sensor channel corrects the readings for temperature
    bool AdvancedOvc = false; // "A-OVC" in place of OVC; turning it on turns averaging on
    bool LowPower = true; // the low-power measurement with its own four ranges
    bool PureResistance = true; // the pure-resistance and over-range error settings
};

// The row of a code; a code outside the table gets a nameless row of the plain VX6207's abilities.
const ModelInfo& ModelInfoOf(int32_t code);
// The row of a model name (whole text, case-sensitive), or null; "Unset" is no model's name.
const ModelInfo* ModelInfoOfName(const std::string& name);
// Adds a row, or replaces the row of its code. The table is read by every thread, so rows are
// added only before any of them starts (at start-up, or by a test before it builds its objects).
void RegisterModel(const ModelInfo& row);
// Every code of the table, "Unset" first, in table order.
std::vector<int32_t> ModelCodes();
// The codes of the operator's model choice, in the order of its list.
std::vector<int32_t> ModelChoiceCodes();

// Whether a text names an instrument of the table (a family or a MUX "Inst" name) rather than an
// external one.
bool IsInstrumentName(const std::string& text);

// "Unset" for 0, the model's name for a known code, empty text for any other code.
std::string ModelNameOfCode(int32_t code);
// The code of a model name (whole text, case-sensitive); 0 for any other text.
int32_t ModelCodeOfName(const std::string& name);
// The family caption of the system's questions and progress texts ("VX6207" for an unknown code).
std::string ModelFamilyName(int32_t code);
// Whether the model appears in the operator's model choice list.
bool InModelChoiceList(int32_t code);

// The extended models have one more, lower, range and one more zero-adjust range.
bool ExtendedRangeModel(int32_t code);
// Models that can drive the MUX unit.
bool IsMuxModel(int32_t code);
// Models whose MUX channels carry the A-TC settings.
bool HasAtc(int32_t code);
// Models with "A-OVC" in place of OVC.
bool HasAdvancedOvc(int32_t code);
// Models with the low-power measurement.
bool HasLowPower(int32_t code);
// Models with the pure-resistance and over-range error settings.
bool HasPureResistance(int32_t code);
// Resistance ranges of the model's numbering: 13 (extended) or 12.
int RangeCountOf(int32_t code);
// Zero-adjust ranges of the model: 11 (extended) or 10.
int ZeroAdjustRangeCount(int32_t code);
// The highest usable range index: 12 (extended) or 11, one less with the 100 MΩ high accuracy.
int HighestRangeIndex(int32_t code, bool highAccuracy100M);
// The lowest range index of the 2-wire MUX table (the 100 Ω range).
int LowestTwoWireRange(int32_t code);
// The default range index, the 100 MΩ range.
int DefaultRangeIndex(int32_t code);
// Whether settings made for one model may be taken over for the other: two models of one family.
bool SameModelFamily(int32_t first, int32_t second);
