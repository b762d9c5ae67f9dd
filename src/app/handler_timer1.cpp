// The encoder watch's tick. Placeholder: does nothing yet.
#include "app/handlers.h"

namespace tw {

void Timer1_Timer(MainForm &) {}

} // namespace tw
