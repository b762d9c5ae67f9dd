// RIP IT. Placeholder: does nothing yet.
#include "app/handlers.h"

namespace tw {

void Command1_Click(MainForm &) {}

} // namespace tw
