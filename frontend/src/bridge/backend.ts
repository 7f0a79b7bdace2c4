// The one place that touches the bound object the desktop shell publishes as
// `window.corvane`. Every bound operation is an async function taking at most
// one JSON argument; it resolves with one JSON result or rejects with the back
// end's error text.
//
// Guarantees of this module:
//  - a call never throws synchronously: a missing bound object, a missing
//    operation or a synchronous failure of the shell all become rejections;
//  - a coded failure ("[CV_...]") rejects with a RequestError ready to show;
//    any other reason is passed on unchanged;
//  - nothing is cached, retried, queued or serialized: calls run concurrently
//    and settle in whatever order the back end answers.

import type { OperationName } from './operations';
import type * as R from './records';
import { toRequestError } from './requestError';

export const MISSING_BRIDGE_TEXT = '请通过Corvane桌面开发窗口运行此功能';

type BoundFunction = (...args: unknown[]) => unknown;
export type BoundObject = Record<string | symbol, unknown>;

declare global {
  interface Window {
    corvane?: BoundObject;
  }
}

const proxies = new WeakMap<object, BoundObject>();

function makeProxy(obj: BoundObject): BoundObject {
  const wrappers = new Map<string | symbol, BoundFunction>();
  // The proxy stands over an empty object, not over the bound object: a shell
  // may publish a frozen object, and a proxy over frozen properties would be
  // required to return them unchanged instead of their wrappers.
  return new Proxy({} as BoundObject, {
    get(_empty, property) {
      const value = Reflect.get(obj, property);
      if (typeof value !== 'function') return value;
      let wrapper = wrappers.get(property);
      if (!wrapper) {
        wrapper = (...args: unknown[]) =>
          // The next turn of the promise queue turns even a synchronous
          // failure of the shell into a rejection.
          Promise.resolve()
            .then(() => {
              const fn = Reflect.get(obj, property);
              return Reflect.apply(fn as BoundFunction, obj, args);
            })
            .catch((reason: unknown) => {
              throw toRequestError(reason) ?? reason;
            });
        wrappers.set(property, wrapper);
      }
      return wrapper;
    },
  });
}

/**
 * The proxy of the bound object, created once per object. Throws an Error
 * with MISSING_BRIDGE_TEXT when the page runs outside the desktop shell.
 */
export function backendBridge(): BoundObject {
  const target = typeof window === 'undefined' ? undefined : window.corvane;
  if (target === null || (typeof target !== 'object' && typeof target !== 'function')) {
    throw new Error(MISSING_BRIDGE_TEXT);
  }
  let proxy = proxies.get(target);
  if (!proxy) {
    proxy = makeProxy(target);
    proxies.set(target, proxy);
  }
  return proxy;
}

function invoke<T>(operation: OperationName, ...args: unknown[]): Promise<T> {
  try {
    const fn = backendBridge()[operation];
    if (typeof fn !== 'function') {
      return Promise.reject(new Error(`${MISSING_BRIDGE_TEXT}（${operation}）`));
    }
    return (fn as (...a: unknown[]) => Promise<T>)(...args);
  } catch (error) {
    return Promise.reject(error);
  }
}

// ---- Session and status -------------------------------------------------

export const GetDatabaseStatus = () => invoke<R.DatabaseStatus>('GetDatabaseStatus');
export const GetAuthState = () => invoke<R.AuthState>('GetAuthState');
export const LoginIdentity = (input: R.AuthLoginInput) => invoke<R.AuthState>('LoginIdentity', input);
export const BootstrapIdentity = (input: R.AuthBootstrapInput) =>
  invoke<R.AuthState>('BootstrapIdentity', input);
export const LogoutIdentity = () => invoke<void>('LogoutIdentity');
export const ChangeCurrentPassword = (input: R.ChangePasswordInput) =>
  invoke<void>('ChangeCurrentPassword', input);

// ---- Team administration ------------------------------------------------

export const ListTeamMembers = () => invoke<R.TeamMember[] | null>('ListTeamMembers');
export const CreateTeamMember = (input: R.CreateMemberInput) =>
  invoke<R.TeamMember>('CreateTeamMember', input);
export const UpdateTeamMemberRole = (input: R.UpdateMemberRoleInput) =>
  invoke<R.TeamMember>('UpdateTeamMemberRole', input);
export const UpdateTeamMemberStatus = (input: R.UpdateMemberStatusInput) =>
  invoke<R.TeamMember>('UpdateTeamMemberStatus', input);
export const ResetTeamMemberPassword = (input: R.ResetMemberPasswordInput) =>
  invoke<void>('ResetTeamMemberPassword', input);

// ---- People -------------------------------------------------------------

export const ListPeople = () => invoke<R.Person[] | null>('ListPeople');
export const GetPerson = (id: string) => invoke<R.Person>('GetPerson', id);
export const CreatePerson = (input: R.CreatePersonInput) => invoke<R.Person>('CreatePerson', input);

// ---- Organizations ------------------------------------------------------

export const ListOrganizations = () => invoke<R.OrganizationSummary[] | null>('ListOrganizations');
export const GetOrganization = (id: string) => invoke<R.OrganizationDetail>('GetOrganization', id);
export const CreateOrganization = (input: R.OrganizationSaveInput) =>
  invoke<R.OrganizationDetail>('CreateOrganization', input);
export const UpdateOrganization = (input: R.OrganizationUpdateInput) =>
  invoke<R.OrganizationDetail>('UpdateOrganization', input);

// ---- Contact-detail access ----------------------------------------------

export const GetContactAccessSummary = () =>
  invoke<R.ContactAccessSummary>('GetContactAccessSummary');
export const GetContactAccessWorkspace = () =>
  invoke<R.ContactAccessWorkspace>('GetContactAccessWorkspace');
export const RequestContactAccess = (input: R.ContactAccessRequestInput) =>
  invoke<R.ContactAccessRecord>('RequestContactAccess', input);
export const DecideContactAccess = (input: R.ContactAccessDecisionInput) =>
  invoke<R.ContactAccessRecord>('DecideContactAccess', input);
export const RevokeContactAccess = (input: R.ContactAccessRevokeInput) =>
  invoke<R.ContactAccessRecord>('RevokeContactAccess', input);

// ---- Follow-ups and engagement -----------------------------------------

export const ListFollowUps = () => invoke<R.FollowUpTask[] | null>('ListFollowUps');
export const CreateFollowUp = (input: R.FollowUpCreateInput) =>
  invoke<R.FollowUpTask>('CreateFollowUp', input);
export const CompleteFollowUp = (input: R.FollowUpCompleteInput) =>
  invoke<R.FollowUpCompletionResult>('CompleteFollowUp', input);
export const GetReminderPreferences = () =>
  invoke<R.ReminderPreferences>('GetReminderPreferences');
export const SaveReminderPreferences = (input: R.ReminderPreferences) =>
  invoke<R.ReminderPreferences>('SaveReminderPreferences', input);
export const GetPersonCadence = (personId: string) =>
  invoke<R.PersonCadence>('GetPersonCadence', personId);
export const SavePersonCadence = (input: R.PersonCadence) =>
  invoke<R.PersonCadence>('SavePersonCadence', input);
export const SaveQuickRecord = (input: R.QuickRecordInput) =>
  invoke<R.QuickRecordResult>('SaveQuickRecord', input);

// ---- Projects -----------------------------------------------------------

export const GetProjectWorkspace = (projectId: string) =>
  invoke<R.ProjectWorkspace>('GetProjectWorkspace', projectId);
export const GetProjectCreateOptions = () =>
  invoke<R.ProjectCreateOptions>('GetProjectCreateOptions');
export const GetProjectDetail = (projectId: string) =>
  invoke<R.ProjectDetail>('GetProjectDetail', projectId);
export const RecordProjectProgress = (input: R.ProjectProgressInput) =>
  invoke<R.ProjectDetail>('RecordProjectProgress', input);
export const UpdateProject = (input: R.ProjectUpdateInput) =>
  invoke<R.ProjectDetail>('UpdateProject', input);
export const ArchiveProject = (input: R.ProjectArchiveInput) =>
  invoke<R.ProjectWorkspace>('ArchiveProject', input);
export const ReactivateProject = (input: R.ProjectReactivateInput) =>
  invoke<R.ProjectWorkspace>('ReactivateProject', input);
export const CreateProject = (input: R.ProjectCreateInput) =>
  invoke<R.ProjectWorkspace>('CreateProject', input);

// ---- Resources and matching ---------------------------------------------

export const GetResourceMatching = (resourceId: string) =>
  invoke<R.ResourceWorkspace>('GetResourceMatching', resourceId);
export const CreateResource = (input: R.ResourceSaveInput) =>
  invoke<R.ResourceWorkspace>('CreateResource', input);
export const CreateResourceIntroduction = (input: R.IntroductionInput) =>
  invoke<R.IntroductionResult>('CreateResourceIntroduction', input);

// ---- Relationship network and overview ----------------------------------

export const GetNetwork = () => invoke<R.NetworkWorkspace>('GetNetwork');
export const GetPersonalRelationship = (personId: string) =>
  invoke<R.PersonalRelationship>('GetPersonalRelationship', personId);
export const SavePersonalRelationship = (input: R.PersonalRelationship) =>
  invoke<R.PersonalRelationship>('SavePersonalRelationship', input);
export const GetOverview = () => invoke<R.OverviewViewModel>('GetOverview');

// ---- Software update ----------------------------------------------------

export const GetUpdateStatus = () => invoke<R.UpdateStatus>('GetUpdateStatus');
export const CheckForUpdate = () => invoke<R.UpdateStatus>('CheckForUpdate');
export const DownloadUpdate = () => invoke<R.UpdateStatus>('DownloadUpdate');
export const SaveUpdatePreferences = (input: R.UpdatePreferences) =>
  invoke<R.UpdateStatus>('SaveUpdatePreferences', input);
export const InstallUpdate = () => invoke<void>('InstallUpdate');
export const AcknowledgeUpdateLaunch = () => invoke<void>('AcknowledgeUpdateLaunch');

/** Names of every bound operation, in the order above. */
export const BOUND_OPERATIONS = [
  'GetDatabaseStatus', 'GetAuthState', 'LoginIdentity', 'BootstrapIdentity', 'LogoutIdentity',
  'ChangeCurrentPassword',
  'ListTeamMembers', 'CreateTeamMember', 'UpdateTeamMemberRole', 'UpdateTeamMemberStatus',
  'ResetTeamMemberPassword',
  'ListPeople', 'GetPerson', 'CreatePerson',
  'ListOrganizations', 'GetOrganization', 'CreateOrganization', 'UpdateOrganization',
  'GetContactAccessSummary', 'GetContactAccessWorkspace', 'RequestContactAccess',
  'DecideContactAccess', 'RevokeContactAccess',
  'ListFollowUps', 'CreateFollowUp', 'CompleteFollowUp', 'GetReminderPreferences',
  'SaveReminderPreferences', 'GetPersonCadence', 'SavePersonCadence', 'SaveQuickRecord',
  'GetProjectWorkspace', 'GetProjectCreateOptions', 'GetProjectDetail', 'RecordProjectProgress',
  'UpdateProject', 'ArchiveProject', 'ReactivateProject', 'CreateProject',
  'GetResourceMatching', 'CreateResource', 'CreateResourceIntroduction',
  'GetNetwork', 'GetPersonalRelationship', 'SavePersonalRelationship', 'GetOverview',
  'GetUpdateStatus', 'CheckForUpdate', 'DownloadUpdate', 'SaveUpdatePreferences', 'InstallUpdate',
  'AcknowledgeUpdateLaunch',
] as const;

export type BoundOperation = (typeof BOUND_OPERATIONS)[number];
