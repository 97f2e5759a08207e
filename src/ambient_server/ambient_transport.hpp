// The application's one ambient stream slot: the front end registers a playback request, the
// ambient commands open the file and start the stream under that request, and a newer request,
// a release of the same request or the application's exit ends it. Errors are bare codes.
#pragma once

#include <string>

#include "json/result.hpp"
#include "src/ambient_server/ambient_stream.hpp"
#include "src/app/managed_states.hpp"

namespace sorvel::ambient_server {

// `request` must read as a UUID ("ambient:invalid", slot untouched); any registration held
// before is dropped and its stream stopped.
Result<void> register_ambient_request(app::AmbientTransport& transport, const std::string& request);

// Empties the slot if it holds exactly `request`; otherwise nothing happens.
void release_ambient_request(app::AmbientTransport& transport, const std::string& request);

// Takes the file; answers the stream's URL. Errors: "ambient:read", "ambient:size" (not a regular
// file, empty, or above 2 GiB), "ambient:stale" (the request was released or replaced meanwhile).
Result<std::string> start_ambient_stream(app::AmbientTransport& transport, const std::string& request,
                                         const std::string& content_type, persistence::OpenFile file,
                                         BlockingWork blocking, StreamDeadlines deadlines = {});

}  // namespace sorvel::ambient_server
