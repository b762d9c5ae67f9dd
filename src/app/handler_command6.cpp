// Scan DVD. Placeholder: does nothing yet.
#include "app/handlers.h"

namespace tw {

void Command6_Click(MainForm &) {}

} // namespace tw
