#pragma once
// The page host's side of its channel: the program's messages served on the
// browser engine's table, the engine's news and pictures sent back. One a
// process: the engine's callbacks find it without an owner of their own.
#include "platform/system/page_engine_api.h"
#include "platform/system/page_host_channel.h"

namespace plat::page_host {

// Serves the program on `channel` with the engine `api` (null: no module,
// the start is answered with why not). Both outlive the serving.
void ServeOn(Channel* channel, const QpPageEngineApi* api);
// Until the channel closes or fails (its Why says which).
void ServeProgram();

// One of the program's messages; false, with the channel failed and a line,
// when it made no sense.
bool HandleProgramMessage(const Message& m);
// Forgets the program's views, waits and start, as for a new program.
void ForgetProgram();

}  // namespace plat::page_host
