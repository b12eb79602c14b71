#include "master/ui/UiLogging.h"

namespace varnel::master {

Q_LOGGING_CATEGORY(uiLog, "varnel.master.ui")

} // namespace varnel::master
