/*
 * Picks a mnemonic position for each caption in a row and marks the chosen letter with '&'.
 * MnemonicPositions walks the captions in order and keeps one set of case-folded letters already
 * taken, so an earlier caption wins a contested letter. WithMnemonic then turns a chosen position
 * into the marked caption.
 */
#include "uilogic/mnemonics.h"

#include <cctype>
#include <set>

namespace {

bool IsLetter(char c)
{
    // Digits count as letters too. The cast to unsigned char keeps std::isalnum defined for chars
    // with the high bit set.
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

char Folded(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Pass one accepts only a free letter that starts a word (index 0, or after a non-alphanumeric).
// Pass two accepts any free letter. For example, "Save As" with 's' taken skips 'S' and returns 5
// for 'A'.
int Choose(const std::string& caption, const std::set<char>& used)
{
    // Word starts first, then any letter.
    for (size_t i = 0; i < caption.size(); ++i) {
        const bool start = i == 0 || !IsLetter(caption[i - 1]);
        if (start && IsLetter(caption[i]) && used.count(Folded(caption[i])) == 0)
            return static_cast<int>(i);
    }
    for (size_t i = 0; i < caption.size(); ++i) {
        if (IsLetter(caption[i]) && used.count(Folded(caption[i])) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

std::vector<int> MnemonicPositions(const std::vector<std::string>& captions)
{
    std::set<char> used;
    std::vector<int> positions;
    for (const std::string& caption : captions) {
        const int position = Choose(caption, used);
        if (position >= 0)
            used.insert(Folded(caption[static_cast<size_t>(position)]));
        positions.push_back(position);
    }
    return positions;
}

std::string WithMnemonic(const std::string& caption, int position)
{
    std::string marked;
    for (size_t i = 0; i < caption.size(); ++i) {
        // A position of -1, or one past the end, never matches, so the caption comes back with
        // only its own '&' characters doubled.
        if (static_cast<int>(i) == position)
            marked += '&';
        marked += caption[i];
        if (caption[i] == '&')
            marked += '&';
    }
    return marked;
}
