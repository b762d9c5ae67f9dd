// SPDX-License-Identifier: GPL-3.0-or-later
// The lists of the window can be typed in. RIP IT takes a list's text only when it is one of the
// list's choices: "FOO" as the encoding type is refused at once, naming the list and its
// choices, and nothing is run or written.
#pragma once
#include <string>

#include "app/main_form.h"

namespace tw {

// The refusal of the first usable list (in the window's order) whose text, blanks around it
// ignored, is none of its items; "" when every one holds a choice. Lists the window has disabled
// are not read by the run and are not checked. Without a chain or an audio track nothing is
// checked: the run's own refusal says what is missing.
std::string TypedChoiceRefusal(const MainForm &form);

// Shows TypedChoiceRefusal in a message box when there is one; true when there is none.
bool CheckTypedChoices(MainForm &form);

} // namespace tw
