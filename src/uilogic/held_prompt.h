#pragma once

#include <string>
#include <vector>

#include "base/user_prompt.h"

// Holds the messages told while a progress window is up and every control is disabled, and shows
// them once the window has closed and the controls are usable again, so a message box never sits
// over a window the operator cannot use. Questions are passed on at once: they need their answer.
class CHeldPrompt final : public IUserPrompt {
public:
    explicit CHeldPrompt(IUserPrompt& target)
        : m_target(target)
    {
    }
    void ShowMessage(const std::string& text) override { m_held.push_back(text); }
    bool AskYesNo(const std::string& text) override { return m_target.AskYesNo(text); }
    bool AskOkCancel(const std::string& text) override { return m_target.AskOkCancel(text); }

    // Shows what was held, in order, and forgets it.
    void Release()
    {
        std::vector<std::string> held;
        held.swap(m_held); // a message box's event loop may hold more meanwhile
        for (const std::string& text : held)
            m_target.ShowMessage(text);
    }

private:
    IUserPrompt& m_target;
    std::vector<std::string> m_held;
};
