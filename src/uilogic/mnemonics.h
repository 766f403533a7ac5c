#pragma once

#include <string>
#include <vector>

// Mnemonic letters for a row of captions (a menu bar): for each caption the position of its
// letter, a letter no earlier caption uses, preferring the first letter of a word; -1 when every
// letter is taken. Letters compare without case.
[[nodiscard]] std::vector<int> MnemonicPositions(const std::vector<std::string>& captions);

// The caption with "&" before the letter at `position` (and any "&" of its own doubled).
[[nodiscard]] std::string WithMnemonic(const std::string& caption, int position);
