/*
 * Gives request kinds their printable names and derives from a settings record the address and
 * token an authorised request carries; both functions depend only on their argument and keep no
 * state.
 */
#include "api/api_types.hpp"

namespace quarro::api {

// The views point at string literals, so they stay valid for the whole run and callers need not
// copy them.
std::string_view format_api_kind(ApiKind kind) {
  switch (kind) {
    case ApiKind::Guest: return "Guest";
    case ApiKind::Me: return "Me";
    case ApiKind::ProfilePut: return "ProfilePut";
    case ApiKind::Overview: return "Overview";
    case ApiKind::Heatmap: return "Heatmap";
    case ApiKind::Rating: return "Rating";
    case ApiKind::Meta: return "Meta";
    case ApiKind::Baseline: return "Baseline";
    case ApiKind::DesktopPoll: return "DesktopPoll";
    case ApiKind::Reissue: return "Reissue";
    case ApiKind::Courses: return "Courses";
    case ApiKind::Diagnosis: return "Diagnosis";
    case ApiKind::PreflopStats: return "PreflopStats";
    case ApiKind::LeakTrend: return "LeakTrend";
    case ApiKind::Today: return "Today";
    case ApiKind::RatingHistory: return "RatingHistory";
    case ApiKind::RatingBenchmark: return "RatingBenchmark";
    case ApiKind::ProgressWeekly: return "ProgressWeekly";
    case ApiKind::LeakMap: return "LeakMap";
    case ApiKind::SyncSessionsPull: return "SyncSessionsPull";
    case ApiKind::SyncHandsPull: return "SyncHandsPull";
    case ApiKind::SyncScenariosPull: return "SyncScenariosPull";
    case ApiKind::SyncSessionUp: return "SyncSessionUp";
    case ApiKind::SyncHandUp: return "SyncHandUp";
    case ApiKind::SyncScenarioUp: return "SyncScenarioUp";
    case ApiKind::SyncScenarioDel: return "SyncScenarioDel";
  }
  // Reached when the byte matches no enumerator, for example 3, which lies in a gap between
  // ProfilePut (2) and Overview (4). The switch has no default label, so a kind added without its
  // own case also ends here.
  return "Unknown";
}

std::optional<ApiAuth> take_api_auth(const Config& config) {
  if (!config.token) return std::nullopt;
  return ApiAuth{resolve_api_base(config), config.token->token};
}

}  // namespace quarro::api
