// Start-up of the main window. Placeholder: applies the output-type rule to the initial state.
#include "app/handlers.h"
#include "app/rules.h"

namespace tw {

void MainForm_Load(MainForm &form) { ApplyOutputTypeRule(form); }

} // namespace tw
