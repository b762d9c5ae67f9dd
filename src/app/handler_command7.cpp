// Open an info file. Placeholder: does nothing yet.
#include "app/handlers.h"

namespace tw {

void Command7_Click(MainForm &) {}

} // namespace tw
