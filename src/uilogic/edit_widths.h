#pragma once

#include <string>

// The widest text a settings edit can be given by its format (the controls' numbers are the
// same on the front page, the MUX page and the A-TC dialog), so an edit is made wide enough once
// and never cuts its value. Empty for an edit without a fixed format.
[[nodiscard]] std::string WidestEditText(int id);

// The widest texts of the main window's value boxes, so they keep their size during a run.
[[nodiscard]] std::string WidestValueText();
[[nodiscard]] std::string WidestJudgeText();
[[nodiscard]] std::string WidestChannelText();
