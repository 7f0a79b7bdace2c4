// The catalogue of business operations: one row per operation.
//
//   X(BoundName, "wire.name", Kind, Input, Output)
//
// BoundName is the name the interface calls and the business client's
// method; "wire.name" is what the team service serves at
// /api/v1/business/<wire.name>; Kind is how the input travels: None (the body
// is "{}"), Id ({"id": id}) or Record (the input record, every key);
// Input is the record of a Record operation (NoInput otherwise); Output is
// the answer record. The client's methods, the list of wire names and the
// application's bindings are all produced from this one table.
#pragma once

#include <optional>
#include <vector>

#include "contact_access/records.h"
#include "engagement/records.h"
#include "followups/records.h"
#include "network/records.h"
#include "organizations/records.h"
#include "overview/records.h"
#include "people/records.h"
#include "projects/records.h"
#include "resources/records.h"

namespace corvane::business {

struct NoInput {};
// Lists whose JSON null stays absent.
using PeopleList = std::optional<std::vector<people::Person>>;
using OrganizationList = std::optional<std::vector<organizations::Summary>>;
using TaskList = std::optional<std::vector<followups::Task>>;

}  // namespace corvane::business

// clang-format off
#define CORVANE_BUSINESS_OPERATIONS(X)                                                                   \
  /* people */                                                                                           \
  X(ListPeople, "people.list", None, NoInput, PeopleList)                                                \
  X(GetPerson, "people.get", Id, NoInput, people::Person)                                                \
  X(CreatePerson, "people.create", Record, people::CreatePersonInput, people::Person)                    \
  /* organizations */                                                                                    \
  X(ListOrganizations, "organizations.list", None, NoInput, OrganizationList)                            \
  X(GetOrganization, "organizations.get", Id, NoInput, organizations::Detail)                            \
  X(CreateOrganization, "organizations.create", Record, organizations::SaveInput, organizations::Detail) \
  X(UpdateOrganization, "organizations.update", Record, organizations::UpdateInput, organizations::Detail) \
  /* contact-detail access */                                                                            \
  X(GetContactAccessSummary, "contact-access.summary", None, NoInput, contactaccess::Summary)             \
  X(GetContactAccessWorkspace, "contact-access.list", None, NoInput, contactaccess::Workspace)           \
  X(RequestContactAccess, "contact-access.request", Record, contactaccess::RequestInput, contactaccess::Record) \
  X(DecideContactAccess, "contact-access.decide", Record, contactaccess::DecisionInput, contactaccess::Record) \
  X(RevokeContactAccess, "contact-access.revoke", Record, contactaccess::RevokeInput, contactaccess::Record) \
  /* follow-ups and engagement */                                                                        \
  X(ListFollowUps, "followups.list", None, NoInput, TaskList)                                            \
  X(CreateFollowUp, "followups.create", Record, followups::CreateInput, followups::Task)                 \
  X(CompleteFollowUp, "followups.complete", Record, followups::CompleteInput, followups::CompletionResult) \
  X(GetReminderPreferences, "engagement.preferences", None, NoInput, engagement::Preferences)            \
  X(SaveReminderPreferences, "engagement.preferences.update", Record, engagement::Preferences, engagement::Preferences) \
  X(GetPersonCadence, "engagement.cadence", Id, NoInput, engagement::Cadence)                            \
  X(SavePersonCadence, "engagement.cadence.update", Record, engagement::Cadence, engagement::Cadence)    \
  X(SaveQuickRecord, "engagement.record.create", Record, engagement::RecordInput, engagement::RecordResult) \
  /* projects */                                                                                         \
  X(GetProjectWorkspace, "projects.workspace", Id, NoInput, projects::Workspace)                         \
  X(GetProjectCreateOptions, "projects.options", None, NoInput, projects::CreateOptions)                 \
  X(GetProjectDetail, "projects.detail", Id, NoInput, projects::Detail)                                  \
  X(CreateProject, "projects.create", Record, projects::CreateInput, projects::Workspace)                \
  X(UpdateProject, "projects.update", Record, projects::UpdateInput, projects::Detail)                   \
  X(RecordProjectProgress, "projects.progress", Record, projects::ProgressInput, projects::Detail)       \
  X(ArchiveProject, "projects.archive", Record, projects::ArchiveInput, projects::Workspace)             \
  X(ReactivateProject, "projects.reactivate", Record, projects::ReactivateInput, projects::Workspace)    \
  /* resources and matching */                                                                           \
  X(GetResourceMatching, "resources.get", Id, NoInput, resources::Workspace)                             \
  X(CreateResource, "resources.create", Record, resources::SaveInput, resources::Workspace)              \
  X(CreateResourceIntroduction, "resources.introduction", Record, resources::IntroductionInput, resources::IntroductionResult) \
  /* relationship network and overview */                                                                \
  X(GetNetwork, "network.get", None, NoInput, network::NetworkWorkspace)                                 \
  X(GetPersonalRelationship, "network.personal", Id, NoInput, network::PersonalRelationship)             \
  X(SavePersonalRelationship, "network.personal.update", Record, network::PersonalRelationship, network::PersonalRelationship) \
  X(GetOverview, "overview.get", None, NoInput, overview::ViewModel)
// clang-format on
