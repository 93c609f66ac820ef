#pragma once
// Server answers applied to the application object, one reply at a time, on the GUI thread.
#include "api/api_types.hpp"

namespace quarro::ui {

class DesktopApp;

void on_api_result(DesktopApp& app, api::ApiKind kind, api::ApiOutcome outcome);
// The same for a whole reply: a renewal's reply also carries the refresh token to keep.
void on_api_reply(DesktopApp& app, api::ApiReply reply);
// Takes every waiting reply and applies them in order. True when any came.
bool drain_api_results(DesktopApp& app);

// The default download address of the installer when the server names none.
std::string default_download_url();

}  // namespace quarro::ui
