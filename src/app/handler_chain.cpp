// A chain picked from the list. Placeholder: does nothing yet.
#include "app/handlers.h"

namespace tw {

void Chain_Click(MainForm &) {}

} // namespace tw
