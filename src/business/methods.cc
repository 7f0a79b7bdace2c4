// The operation methods: each is one call() with its operation name and input.
#include "business/client.h"

namespace corvane::business {

namespace {

// The input of every operation that reads one thing by its identifier.
Json idInput(const std::string& id) {
  Json j = Json::object();
  j["id"] = id;
  return j;
}

}  // namespace

Result<std::optional<std::vector<people::Person>>> Client::ListPeople(
    const Context& ctx, const std::string& token) const {
  return call<std::optional<std::vector<people::Person>>>(ctx, token, "people.list", std::nullopt);
}

Result<people::Person> Client::GetPerson(const Context& ctx, const std::string& token,
                                         const std::string& id) const {
  return call<people::Person>(ctx, token, "people.get", idInput(id));
}

Result<people::Person> Client::CreatePerson(const Context& ctx, const std::string& token,
                                            const people::CreatePersonInput& input) const {
  return call<people::Person>(ctx, token, "people.create", encode(input));
}

Result<std::optional<std::vector<organizations::Summary>>> Client::ListOrganizations(
    const Context& ctx, const std::string& token) const {
  return call<std::optional<std::vector<organizations::Summary>>>(ctx, token, "organizations.list",
                                                                  std::nullopt);
}

Result<organizations::Detail> Client::GetOrganization(const Context& ctx, const std::string& token,
                                                      const std::string& id) const {
  return call<organizations::Detail>(ctx, token, "organizations.get", idInput(id));
}

Result<organizations::Detail> Client::CreateOrganization(
    const Context& ctx, const std::string& token, const organizations::SaveInput& input) const {
  return call<organizations::Detail>(ctx, token, "organizations.create", encode(input));
}

Result<organizations::Detail> Client::UpdateOrganization(
    const Context& ctx, const std::string& token, const organizations::UpdateInput& input) const {
  return call<organizations::Detail>(ctx, token, "organizations.update", encode(input));
}

Result<contactaccess::Summary> Client::GetContactAccessSummary(const Context& ctx,
                                                               const std::string& token) const {
  return call<contactaccess::Summary>(ctx, token, "contact-access.summary", std::nullopt);
}

Result<contactaccess::Workspace> Client::GetContactAccessWorkspace(const Context& ctx,
                                                                   const std::string& token) const {
  return call<contactaccess::Workspace>(ctx, token, "contact-access.list", std::nullopt);
}

Result<contactaccess::Record> Client::RequestContactAccess(
    const Context& ctx, const std::string& token, const contactaccess::RequestInput& input) const {
  return call<contactaccess::Record>(ctx, token, "contact-access.request", encode(input));
}

Result<contactaccess::Record> Client::DecideContactAccess(
    const Context& ctx, const std::string& token, const contactaccess::DecisionInput& input) const {
  return call<contactaccess::Record>(ctx, token, "contact-access.decide", encode(input));
}

Result<contactaccess::Record> Client::RevokeContactAccess(
    const Context& ctx, const std::string& token, const contactaccess::RevokeInput& input) const {
  return call<contactaccess::Record>(ctx, token, "contact-access.revoke", encode(input));
}

Result<std::optional<std::vector<followups::Task>>> Client::ListFollowUps(
    const Context& ctx, const std::string& token) const {
  return call<std::optional<std::vector<followups::Task>>>(ctx, token, "followups.list",
                                                           std::nullopt);
}

Result<followups::Task> Client::CreateFollowUp(const Context& ctx, const std::string& token,
                                               const followups::CreateInput& input) const {
  return call<followups::Task>(ctx, token, "followups.create", encode(input));
}

Result<followups::CompletionResult> Client::CompleteFollowUp(
    const Context& ctx, const std::string& token, const followups::CompleteInput& input) const {
  return call<followups::CompletionResult>(ctx, token, "followups.complete", encode(input));
}

Result<engagement::Preferences> Client::GetReminderPreferences(const Context& ctx,
                                                               const std::string& token) const {
  return call<engagement::Preferences>(ctx, token, "engagement.preferences", std::nullopt);
}

Result<engagement::Preferences> Client::SaveReminderPreferences(
    const Context& ctx, const std::string& token, const engagement::Preferences& input) const {
  return call<engagement::Preferences>(ctx, token, "engagement.preferences.update", encode(input));
}

Result<engagement::Cadence> Client::GetPersonCadence(const Context& ctx, const std::string& token,
                                                     const std::string& id) const {
  return call<engagement::Cadence>(ctx, token, "engagement.cadence", idInput(id));
}

Result<engagement::Cadence> Client::SavePersonCadence(const Context& ctx, const std::string& token,
                                                      const engagement::Cadence& input) const {
  return call<engagement::Cadence>(ctx, token, "engagement.cadence.update", encode(input));
}

Result<engagement::RecordResult> Client::SaveQuickRecord(
    const Context& ctx, const std::string& token, const engagement::RecordInput& input) const {
  return call<engagement::RecordResult>(ctx, token, "engagement.record.create", encode(input));
}

Result<projects::Workspace> Client::GetProjectWorkspace(const Context& ctx,
                                                        const std::string& token,
                                                        const std::string& id) const {
  return call<projects::Workspace>(ctx, token, "projects.workspace", idInput(id));
}

Result<projects::CreateOptions> Client::GetProjectCreateOptions(const Context& ctx,
                                                                const std::string& token) const {
  return call<projects::CreateOptions>(ctx, token, "projects.options", std::nullopt);
}

Result<projects::Detail> Client::GetProjectDetail(const Context& ctx, const std::string& token,
                                                  const std::string& id) const {
  return call<projects::Detail>(ctx, token, "projects.detail", idInput(id));
}

Result<projects::Workspace> Client::CreateProject(const Context& ctx, const std::string& token,
                                                  const projects::CreateInput& input) const {
  return call<projects::Workspace>(ctx, token, "projects.create", encode(input));
}

Result<projects::Detail> Client::UpdateProject(const Context& ctx, const std::string& token,
                                               const projects::UpdateInput& input) const {
  return call<projects::Detail>(ctx, token, "projects.update", encode(input));
}

Result<projects::Detail> Client::RecordProjectProgress(const Context& ctx, const std::string& token,
                                                       const projects::ProgressInput& input) const {
  return call<projects::Detail>(ctx, token, "projects.progress", encode(input));
}

Result<projects::Workspace> Client::ArchiveProject(const Context& ctx, const std::string& token,
                                                   const projects::ArchiveInput& input) const {
  return call<projects::Workspace>(ctx, token, "projects.archive", encode(input));
}

Result<projects::Workspace> Client::ReactivateProject(
    const Context& ctx, const std::string& token, const projects::ReactivateInput& input) const {
  return call<projects::Workspace>(ctx, token, "projects.reactivate", encode(input));
}

Result<resources::Workspace> Client::GetResourceMatching(const Context& ctx,
                                                         const std::string& token,
                                                         const std::string& id) const {
  return call<resources::Workspace>(ctx, token, "resources.get", idInput(id));
}

Result<resources::Workspace> Client::CreateResource(const Context& ctx, const std::string& token,
                                                    const resources::SaveInput& input) const {
  return call<resources::Workspace>(ctx, token, "resources.create", encode(input));
}

Result<resources::IntroductionResult> Client::CreateResourceIntroduction(
    const Context& ctx, const std::string& token, const resources::IntroductionInput& input) const {
  return call<resources::IntroductionResult>(ctx, token, "resources.introduction", encode(input));
}

Result<network::NetworkWorkspace> Client::GetNetwork(const Context& ctx,
                                                     const std::string& token) const {
  return call<network::NetworkWorkspace>(ctx, token, "network.get", std::nullopt);
}

Result<network::PersonalRelationship> Client::GetPersonalRelationship(const Context& ctx,
                                                                      const std::string& token,
                                                                      const std::string& id) const {
  return call<network::PersonalRelationship>(ctx, token, "network.personal", idInput(id));
}

Result<network::PersonalRelationship> Client::SavePersonalRelationship(
    const Context& ctx, const std::string& token,
    const network::PersonalRelationship& input) const {
  return call<network::PersonalRelationship>(ctx, token, "network.personal.update", encode(input));
}

Result<overview::ViewModel> Client::GetOverview(const Context& ctx,
                                                const std::string& token) const {
  return call<overview::ViewModel>(ctx, token, "overview.get", std::nullopt);
}

}  // namespace corvane::business
