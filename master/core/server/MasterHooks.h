#pragma once
// The windows that the request workers reach, each set by its window while it exists and null
// otherwise. A call into one of them is guarded: its failure never stops a worker.
#include "master/core/server/ConsoleHooks.h"
#include "master/core/server/LessonHooks.h"
#include "master/core/server/ProgramTreeProgress.h"
#include "master/core/server/ThumbnailHooks.h"

namespace varnel::master {

struct MasterHooks {
    ConsoleHooks* console = nullptr;          // classroom console
    ThumbnailHooks* thumbnails = nullptr;     // thumbnail grid
    ThumbnailHooks* speedBar = nullptr;       // speed bar
    LessonHooks* lessons = nullptr;           // lesson view
    ProgramTreeProgress* progress = nullptr;  // progress window of the program-tree request
};

} // namespace varnel::master
