/*
 * Turns a MeasSetData into settings-file text and back, through the per-key items of file_items.
 * Writing asks CreateFileItem for every general key and then every channel key of both MUX tables,
 * each item appending its own text. Reading splits each line at its first comma, lets the key's
 * item parse the rest into Data, and records the line's layout address. Every read resets Data,
 * Problem, the load state, the address set and the stray line before it starts, and reconciles the
 * model afterwards. CheckWhole compares those addresses with a layout written for the file's
 * model, so it only means something after a Load, Read or ReadText.
 */
#include "settings/file_manager.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "base/text_file.h"
#include "settings/file_items.h"
#include "settings/model_info.h"

CFileManager::CFileManager(IUserPrompt& prompt)
    : m_prompt(prompt)
{
    InitMeasSetData(Data, 0);
}

namespace {

// The text of a set in file order.
[[nodiscard]] bool WriteSet(MeasSetData& data, std::string& text)
{
    text.clear();
    // Items are made without a prompt or a shared state, so each keeps its own; a key with no item
    // makes the whole text fail rather than leave a gap.
    const auto append = [&data, &text](const std::string& key, int table, int channel) {
        auto item = CreateFileItem(key, data.ModelCode);
        if (item == nullptr)
            return false;
        item->SetTarget(data);
        text += item->Write(table, channel);
        return true;
    };
    for (const std::string& key : GeneralFileKeys()) {
        if (!append(key, 0, 0))
            return false;
    }
    const std::vector<std::string>& channelKeys = ChannelFileKeys(HasAtc(data.ModelCode));
    // Table 0 is the 4-wire set and table 1 the 2-wire set. Each table starts with an empty line
    // and writes all 42 channels, each with every channel key in order.
    for (int table = 0; table < 2; ++table) {
        text += "\n";
        for (int channel = 0; channel < kMuxChannels; ++channel) {
            for (const std::string& key : channelKeys) {
                if (!append(key, table, channel))
                    return false;
            }
        }
    }
    return true;
}

} // namespace

bool CFileManager::BuildText(std::string& text)
{
    return WriteSet(Data, text);
}

bool CFileManager::CheckWhole()
{
    // The stray line is checked first, so it is the one reported even when the layout is also
    // incomplete.
    if (m_strayLine != 0) {
        Problem = FormatC("line %d: not a KEY,values line", m_strayLine);
        return false;
    }
    MeasSetData layout;
    // The layout is that of the model the file named; a file that named none has left
    // Data.ModelCode at the 0 of the reset. ModelCode is set after the init because WriteSet takes
    // both the items and the A-TC choice from it.
    const int32_t model = m_fileModel != 0 ? m_fileModel : Data.ModelCode;
    InitMeasSetData(layout, model);
    layout.ModelCode = model;
    std::string text;
    if (!WriteSet(layout, text)) {
        Problem = "no layout for the file's model";
        return false;
    }
    size_t start = 0;
    // Walks each newline-ended line of the layout text. Lines with an empty address, such as the
    // blank separators, need no match.
    for (size_t end = 0; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string address = FileLineAddress(text.substr(start, end - start));
        if (!address.empty() && m_addresses.count(address) == 0) {
            Problem = "the file is incomplete: it has no \"" + address + "\" line";
            return false;
        }
    }
    return true;
}

std::string CFileManager::Text()
{
    std::string text;
    return BuildText(text) ? text : std::string {};
}

bool CFileManager::Save(const std::string& path)
{
    std::string text;
    if (!BuildText(text))
        return false;
    return ReplaceTextFile(path, text);
}

bool CFileManager::ReadLines(std::istream& input, int32_t currentModel, bool& stopQuietly)
{
    std::string line;
    int number = 0;
    while (std::getline(input, line)) {
        ++number;
        // The file is opened in binary mode and has CR LF lines, so the CR would otherwise end up
        // in the last value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t comma = line.find(',');
        if (line.empty())
            continue;
        if (comma == std::string::npos) {
            // Skipped here, as it always was; CheckWhole refuses such a file for sending.
            if (m_strayLine == 0)
                m_strayLine = number;
            continue;
        }
        auto item = CreateFileItem(line.substr(0, comma), currentModel, &m_prompt, &m_state);
        if (item == nullptr) {
            // An unknown key ends the read with no message to the operator; stopQuietly makes the
            // callers return at once and skip ReconcileModel. The key is quoted up to 40
            // characters.
            Problem
                = FormatC("line %d: unknown key \"%s\"", number, line.substr(0, std::min<size_t>(comma, 40)).c_str());
            stopQuietly = true;
            return false;
        }
        item->SetTarget(Data);
        // The address is recorded before the parse, so a line that fails still counts as present.
        m_addresses.insert(FileLineAddress(line));
        if (!item->Read(line.substr(comma + 1))) {
            Problem = FormatC("line %d: incorrect format", number);
            // A format error ends the read at this line: Data keeps what the earlier lines set,
            // and later lines are never read.
            m_prompt.ShowMessage(FormatC(kIncorrectFormat, number));
            return false;
        }
    }
    // Running out of lines is success; only a stream failure (badbit) makes the read fail.
    return !input.bad();
}

void CFileManager::ReconcileModel(int32_t currentModel)
{
    // Keeps the model the file's lines set, or 0, before it is replaced, so that CheckWhole can
    // lay out the file's own model.
    m_fileModel = Data.ModelCode;
    // Version 0 and 1 files take the current model when it is in the same family as kModelVx6207,
    // and kModelVx6207 otherwise. Newer files take the current model only when it is in the file
    // model's family; a model from another family is kept.
    if (m_state.Version == 0 || m_state.Version == 1)
        Data.ModelCode = SameModelFamily(currentModel, kModelVx6207) ? currentModel : kModelVx6207;
    else if (Data.ModelCode != currentModel && SameModelFamily(Data.ModelCode, currentModel))
        Data.ModelCode = currentModel;
    if (!IsMuxModel(Data.ModelCode))
        Data.MuxOn = 0;
}

bool CFileManager::Load(const std::string& path, int32_t currentModel)
{
    if (!Read(path, currentModel))
        return false;
    if (!ValidateMeasSetData(Data)) {
        Problem = "the settings are out of range";
        m_prompt.ShowMessage(kErrorsInSettings);
        return false;
    }
    // The terminal-adjustment notice is shown only after the set has passed validation.
    if (m_state.TermAdjusted)
        m_prompt.ShowMessage(kTerminalsAdjusted);
    return true;
}

bool CFileManager::ReadText(const std::string& text, int32_t currentModel)
{
    // The same reset as Read. Without it, the addresses and the stray line of an earlier read
    // would leak into CheckWhole.
    InitMeasSetData(Data, 0);
    Problem.clear();
    m_state = FileLoadState {};
    m_addresses.clear();
    m_strayLine = 0;
    std::istringstream input(text);
    bool stopQuietly = false;
    const bool result = ReadLines(input, currentModel, stopQuietly);
    if (stopQuietly)
        return false;
    ReconcileModel(currentModel);
    return result;
}

bool CFileManager::Read(const std::string& path, int32_t currentModel)
{
    InitMeasSetData(Data, 0);
    Problem.clear();
    m_state = FileLoadState {};
    m_addresses.clear();
    m_strayLine = 0;
    bool result = false;
    std::error_code error;
    // The error_code overload of status does not throw; a missing path comes back as a status that
    // does not exist.
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::is_regular_file(status)) {
        std::ifstream input(path, std::ios::binary);
        if (input.is_open()) {
            bool stopQuietly = false;
            result = ReadLines(input, currentModel, stopQuietly);
            if (stopQuietly)
                return false;
            // Gives a generic reason when the stream failed without a line of its own setting one.
            if (!result && Problem.empty())
                Problem = "the file could not be read";
        } else {
            Problem = FileErrorText(errno);
        }
    } else {
        // A folder gets the EISDIR text, and anything else that exists but is not a regular file
        // gets "not a regular file". A missing path gets the status error's text, or the ENOENT
        // text when status reported no error.
        Problem = std::filesystem::is_directory(status) ? FileErrorText(EISDIR)
            : std::filesystem::exists(status)           ? "not a regular file"
                                                        : FileErrorText(error ? error.value() : ENOENT);
    }
    // Runs even when the file could not be opened, on the defaults left by the reset.
    ReconcileModel(currentModel);
    return result;
}
