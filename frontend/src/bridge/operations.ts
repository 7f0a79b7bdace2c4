// Every operation the desktop shell binds, by name: the interface calls no
// other. The application's table must hold exactly these (a test of the
// application reads this list).
export const OPERATION_NAMES = [
  'AcknowledgeUpdateLaunch',
  'ArchiveProject',
  'BootstrapIdentity',
  'ChangeCurrentPassword',
  'CheckForUpdate',
  'CompleteFollowUp',
  'CreateFollowUp',
  'CreateOrganization',
  'CreatePerson',
  'CreateProject',
  'CreateResource',
  'CreateResourceIntroduction',
  'CreateTeamMember',
  'DecideContactAccess',
  'DownloadUpdate',
  'GetAuthState',
  'GetContactAccessSummary',
  'GetContactAccessWorkspace',
  'GetDatabaseStatus',
  'GetNetwork',
  'GetOrganization',
  'GetOverview',
  'GetPerson',
  'GetPersonCadence',
  'GetPersonalRelationship',
  'GetProjectCreateOptions',
  'GetProjectDetail',
  'GetProjectWorkspace',
  'GetReminderPreferences',
  'GetResourceMatching',
  'GetUpdateStatus',
  'InstallUpdate',
  'ListFollowUps',
  'ListOrganizations',
  'ListPeople',
  'ListTeamMembers',
  'LoginIdentity',
  'LogoutIdentity',
  'ReactivateProject',
  'RecordProjectProgress',
  'RequestContactAccess',
  'ResetTeamMemberPassword',
  'RevokeContactAccess',
  'SavePersonCadence',
  'SavePersonalRelationship',
  'SaveQuickRecord',
  'SaveReminderPreferences',
  'SaveUpdatePreferences',
  'UpdateOrganization',
  'UpdateProject',
  'UpdateTeamMemberRole',
  'UpdateTeamMemberStatus',
] as const;

export type OperationName = (typeof OPERATION_NAMES)[number];

const known: ReadonlySet<string> = new Set(OPERATION_NAMES);

export function isOperationName(name: string): name is OperationName {
  return known.has(name);
}
