#include "master/core/server/ProgramTreeRequest.h"

namespace varnel::master {

void ProgramTreeRequest::begin(const QString& room, const QString& clientAddress)
{
    rememberedRoom = room.trimmed();
    askedAddress = clientAddress;
    intake = true;
}

} // namespace varnel::master
