// Records exchanged with the back end, keyed exactly as they travel.
//
// The back end decodes every answer into its typed record before handing it
// over: a key the answer lacked arrives with its empty value (empty text, 0,
// false), and a list or nullable reference that was absent arrives as null.
// Lists are therefore typed `T[] | null` wherever the back end may send null.
// Date-times are RFC 3339 texts; an empty text means "none".

// ---- Session and status -------------------------------------------------

export type Role = 'admin' | 'member';
export type MemberStatus = 'active' | 'disabled';

export interface Principal {
  userId: string;
  workspaceId: string;
  workspaceName: string;
  displayName: string;
  username: string;
  role: Role | string;
  mustChangePassword: boolean;
}

export interface AuthState {
  setupRequired: boolean;
  authenticated: boolean;
  /** Left out when not authenticated. */
  user?: Principal | null;
}

export interface AuthLoginInput {
  username: string;
  password: string;
  /** Keep the token in the system keyring. */
  remember: boolean;
}

export interface AuthBootstrapInput {
  workspaceName: string;
  displayName: string;
  username: string;
  password: string;
  remember: boolean;
}

export interface DatabaseStatus {
  connected: boolean;
  message: string;
}

// ---- Team administration -----------------------------------------------

export interface TeamMember {
  userId: string;
  displayName: string;
  username: string;
  role: Role | string;
  status: MemberStatus | string;
  createdAt: string;
  /** Absent when the member was never seen. */
  lastSeenAt?: string;
  mustChangePassword: boolean;
}

export interface CreateMemberInput {
  displayName: string;
  username: string;
  password: string;
  role: Role;
  mustChangePassword: boolean;
}

export interface UpdateMemberRoleInput {
  memberId: string;
  role: Role;
}

export interface UpdateMemberStatusInput {
  memberId: string;
  status: MemberStatus;
}

export interface ResetMemberPasswordInput {
  memberId: string;
  password: string;
  mustChangePassword: boolean;
}

export interface ChangePasswordInput {
  currentPassword: string;
  newPassword: string;
}

// ---- People -------------------------------------------------------------

export type RelationshipStrength = 'normal' | 'strong';

export interface PersonReference {
  id: string;
  name: string;
  company: string;
  role: string;
}

export interface PersonInteraction {
  id: string;
  type: string;
  title: string;
  notes: string;
  occurredAt: string;
}

export interface PersonOpportunity {
  id: string;
  name: string;
  status: string;
  estimatedAmount: string;
  notes: string;
}

export interface PersonContactAccess {
  /** "protected" when phone, wechat and email are masked for this member. */
  level: string;
  requestId: string;
  requestStatus: string;
  ownerName: string;
  visibleFields: string[] | null;
}

export interface Person {
  id: string;
  name: string;
  phone: string;
  wechat: string;
  email: string;
  company: string;
  role: string;
  industry: string;
  relationship: RelationshipStrength | string;
  source: string;
  tags: string[] | null;
  notes: string;
  lastContactAt: string;
  nextFollowUpAt: string;
  nextFollowUpNote: string;
  createdAt: string;
  updatedAt: string;
  interactions: PersonInteraction[] | null;
  opportunities: PersonOpportunity[] | null;
  contactAccess: PersonContactAccess;
  introducedBy: PersonReference | null;
}

export interface CreatePersonInput {
  name: string;
  phone: string;
  wechat: string;
  email: string;
  company: string;
  role: string;
  industry: string;
  relationship: RelationshipStrength | '';
  source: string;
  tags: string[];
  notes: string;
  introducerPersonId: string;
}

// ---- Organizations ------------------------------------------------------

export type OrganizationRelationshipStatus = 'close' | 'stable' | 'key' | 'general' | 'inactive';

export interface OrganizationSummary {
  id: string;
  name: string;
  organizationType: string;
  industry: string;
  region: string;
  relationshipStatus: OrganizationRelationshipStatus | string;
  contactCount: number;
  activeRelationCount: number;
  pendingFollowUps: number;
  lastActivityAt: string;
}

export interface OrganizationContact {
  id: string;
  name: string;
  role: string;
  organizationRole: string;
  relationship: string;
}

export interface OrganizationActivity {
  id: string;
  title: string;
  notes: string;
  occurredAt: string;
}

export interface OrganizationFollowUp {
  id: string;
  personId: string;
  personName: string;
  title: string;
  dueAt: string;
}

export interface OrganizationDetail extends OrganizationSummary {
  tags: string[] | null;
  keyContacts: OrganizationContact[] | null;
  recentActivities: OrganizationActivity[] | null;
  pendingTasks: OrganizationFollowUp[] | null;
  notes: string;
  createdAt: string;
  relationshipHealth: number;
}

export interface OrganizationSaveInput {
  name: string;
  organizationType: string;
  industry: string;
  region: string;
  relationshipStatus: OrganizationRelationshipStatus | '';
  tags: string[];
  notes: string;
}

export interface OrganizationUpdateInput extends OrganizationSaveInput {
  id: string;
}

// ---- Contact-detail access ----------------------------------------------

export type ContactField = 'phone' | 'wechat' | 'email';

export interface ContactAccessRecord {
  id: string;
  personId: string;
  personName: string;
  personCompany: string;
  personRole: string;
  requesterUserId: string;
  requesterName: string;
  ownerUserId: string;
  ownerName: string;
  fields: ContactField[] | null;
  reason: string;
  /** "pending" while awaiting a decision; other values are the service's. */
  status: string;
  createdAt: string;
  decidedAt: string;
  canProcess: boolean;
  requesterUsername: string;
}

export interface ContactAccessSummary {
  pending: number;
  grants: number;
  handled: number;
}

export interface ContactAccessWorkspace {
  summary: ContactAccessSummary;
  pending: ContactAccessRecord[] | null;
  grants: ContactAccessRecord[] | null;
}

export interface ContactAccessRequestInput {
  personId: string;
  fields: ContactField[];
  reason: string;
}

export interface ContactAccessDecisionInput {
  requestId: string;
  approve: boolean;
}

export interface ContactAccessRevokeInput {
  requestId: string;
}

// ---- Follow-ups and engagement -----------------------------------------

export type FollowUpMethod = 'phone' | 'wechat' | 'visit' | 'meeting' | 'other';
export type FollowUpResult = 'progressed' | 'continue' | 'paused' | 'invalid';

export interface FollowUpTask {
  id: string;
  personId: string;
  personName: string;
  personCompany: string;
  personRole: string;
  personRelationship: string;
  lastContactAt: string;
  title: string;
  dueAt: string;
  status: 'pending' | 'completed' | string;
  ownerName: string;
  planNotes: string;
  resultNotes: string;
  followUpMethod: string;
  resultStatus: string;
  nextStep: string;
  completedAt: string;
  createdAt: string;
  updatedAt: string;
}

export interface FollowUpCreateInput {
  personId: string;
  title: string;
  dueAt: string;
  ownerName: string;
  planNotes: string;
}

export interface FollowUpCompleteInput {
  taskId: string;
  method: FollowUpMethod | string;
  followedUpAt: string;
  content: string;
  resultStatus: FollowUpResult | string;
  scheduleNext: boolean;
  nextTitle: string;
  nextDueAt: string;
  nextOwnerName: string;
}

export interface FollowUpCompletionResult {
  completedTask: FollowUpTask;
  nextTask: FollowUpTask | null;
}

export interface ReminderPreferences {
  enabled: boolean;
  intervalDays: number;
  summaryTime: string;
  timezone: string;
  applyExisting: boolean;
}

export type CadenceMode = 'inherit' | 'custom' | 'paused';

export interface PersonCadence {
  personId: string;
  mode: CadenceMode | string;
  intervalDays: number;
  snoozedUntil: string;
  canManage: boolean;
}

export type QuickRecordKind = 'note' | 'contact';

export interface QuickRecordInput {
  requestId: string;
  personId: string;
  kind: QuickRecordKind;
  content: string;
  occurredAt: string;
  method: FollowUpMethod | string;
  reminderAt: string;
  reminderTitle: string;
}

export interface QuickRecordResult {
  id: string;
}

// ---- Projects -----------------------------------------------------------

export interface Project {
  id: string;
  name: string;
  organizationName: string;
  sourceResourceId: string;
  sourceResourceTitle: string;
  sourceResourceType: string;
  sourceResourceIndustry: string;
  ownerName: string;
  ownerInitial: string;
  stage: string;
  status: string;
  nextActionTitle: string;
  nextActionAt: string;
  nextActionOwnerName: string;
  connectorName: string;
  connectorInitial: string;
  candidateName: string;
  candidateInitial: string;
  relationshipLabel: string;
}

export interface ArchivedProject {
  id: string;
  name: string;
  organizationName: string;
  ownerName: string;
  conclusion: string;
  reason: string;
  finalResult: string;
  closedAt: string;
  archiveOwnerName: string;
  archivedAt: string;
}

export interface ProjectMetrics {
  active: number;
  followUp: number;
  risk: number;
  completed: number;
}

export interface ProjectWorkspace {
  projects: Project[] | null;
  archivedProjects: ArchivedProject[] | null;
  selectedProjectId: string;
  metrics: ProjectMetrics;
  demo: boolean;
}

export interface DirectoryOption {
  id: string;
  name: string;
}

export interface ResourceOption {
  id: string;
  title: string;
  type: string;
}

export interface ProjectCreateOptions {
  organizations: DirectoryOption[] | null;
  resources: ResourceOption[] | null;
  people: DirectoryOption[] | null;
}

export interface ProjectUpdate {
  id: string;
  title: string;
  summary: string;
  actorName: string;
  channel: string;
  status: string;
  occurredAt: string;
}

export interface ProjectDetail {
  id: string;
  name: string;
  goal: string;
  notes: string;
  organizationId: string;
  organizationName: string;
  organizationType: string;
  organizationRegion: string;
  organizationRelationship: string;
  sourceResourceId: string;
  sourceResourceTitle: string;
  sourceResourceType: string;
  sourceResourceIndustry: string;
  sourceResourceRegion: string;
  ownerPersonId: string;
  ownerName: string;
  ownerInitial: string;
  stage: string;
  status: string;
  nextActionTitle: string;
  nextActionAt: string;
  nextActionOwnerName: string;
  connectorName: string;
  connectorInitial: string;
  candidateName: string;
  candidateInitial: string;
  relationshipLabel: string;
  createdAt: string;
  updatedAt: string;
  archiveConclusion: string;
  archiveReason: string;
  finalResult: string;
  closedAt: string;
  archiveOwnerName: string;
  archivedAt: string;
  updates: ProjectUpdate[] | null;
}

export interface ProjectCreateInput {
  name: string;
  organizationId: string;
  sourceResourceId: string;
  ownerPersonId: string;
  stage: string;
  status: string;
  nextActionTitle: string;
  nextActionAt: string;
  nextActionOwnerName: string;
  notes: string;
}

export interface ProjectUpdateInput {
  projectId: string;
  name: string;
  organizationId: string;
  sourceResourceId: string;
  ownerPersonId: string;
  goal: string;
  stage: string;
  status: string;
  nextActionTitle: string;
  nextActionAt: string;
  nextActionOwnerName: string;
  notes: string;
}

export interface ProjectProgressInput {
  projectId: string;
  channel: string;
  occurredAt: string;
  actorName: string;
  title: string;
  summary: string;
  stage: string;
  status: string;
  scheduleNext: boolean;
  nextActionTitle: string;
  nextActionAt: string;
  nextActionOwnerName: string;
}

export interface ProjectArchiveInput {
  projectId: string;
  conclusion: string;
  reason: string;
  finalResult: string;
  closedAt: string;
  ownerName: string;
}

export interface ProjectReactivateInput {
  projectId: string;
  actorName: string;
}

// ---- Resources and matching ---------------------------------------------

export interface Resource {
  id: string;
  type: 'demand' | 'supply' | string;
  title: string;
  description: string;
  industry: string;
  region: string;
  status: 'active' | 'matched' | 'closed' | string;
  ownerPersonId: string;
  ownerName: string;
  updatedAt: string;
  tags: string[] | null;
}

export interface PathNode {
  id: string;
  name: string;
  subtitle: string;
  initial: string;
}

export interface PathStep {
  label: string;
  verified: boolean;
}

export interface CandidateInteraction {
  id: string;
  title: string;
  notes: string;
  occurredAt: string;
}

export interface ResourceCandidate {
  id: string;
  name: string;
  company: string;
  role: string;
  initial: string;
  score: number;
  tags: string[] | null;
  summary: string;
  reasons: string[] | null;
  pathNodes: PathNode[] | null;
  pathSteps: PathStep[] | null;
  interactions: CandidateInteraction[] | null;
}

export interface ResourceWorkspace {
  resources: Resource[] | null;
  selectedResourceId: string;
  candidates: ResourceCandidate[] | null;
  selectedCandidateId: string;
  demo: boolean;
}

export interface IntroductionResult {
  id: string;
  followUpTaskId: string;
  status: string;
  createdAt: string;
}

export interface ResourceSaveInput {
  type: string;
  title: string;
  description: string;
  industry: string;
  region: string;
  status: string;
  ownerPersonId: string;
  tags: string[];
}

export interface IntroductionInput {
  resourceId: string;
  candidatePersonId: string;
  contactMethod: string;
  purpose: string;
  title: string;
  scheduledAt: string;
  ownerName: string;
  notes: string;
}

// ---- Relationship network and overview ----------------------------------

export type AcquaintanceStrength = 'general' | 'familiar' | 'close';

export interface NetworkMember {
  id: string;
  name: string;
}

export interface Acquaintance extends NetworkMember {
  strength: AcquaintanceStrength | string;
}

export interface NetworkPerson {
  id: string;
  name: string;
  company: string;
  role: string;
  ownerId: string;
  ownerName: string;
  myLastContact: string | null;
  acquaintances: Acquaintance[] | null;
  access: 'available' | 'granted' | 'protected' | 'pending' | string;
}

export interface NetworkEdge {
  id: string;
  sourceId: string;
  targetId: string;
  label: string;
}

export interface NetworkFollowUp {
  id: string;
  personId: string;
  personName: string;
  title: string;
  dueAt: string;
}

export interface NetworkWorkspace {
  currentUser: NetworkMember;
  members: NetworkMember[] | null;
  people: NetworkPerson[] | null;
  edges: NetworkEdge[] | null;
  followUps: NetworkFollowUp[] | null;
}

export interface PersonalRelationship {
  personId: string;
  exists: boolean;
  strength: AcquaintanceStrength | string;
  source: string;
  introducerId: string;
  metOn: string;
  privateNote: string;
}

export interface OverviewNode {
  id: string;
  kind: string;
  name: string;
  subtitle: string;
  initial: string;
  /** Left out when empty. */
  tags?: string[];
  lastContactDays: number | null;
  x: number;
  y: number;
}

export interface OverviewEdge {
  id: string;
  sourceId: string;
  targetId: string;
  label: string;
  strength: string;
}

export interface OverviewFollowUp {
  id: string;
  personId: string;
  name: string;
  role: string;
  initial: string;
  lastContactDays: number;
  reason: string;
}

export interface OverviewOpportunity {
  id: string;
  title: string;
  tags: string[] | null;
  owner: string;
  createdAgo: string;
  candidates: string[] | null;
  path: string;
  relation: string;
}

export interface ParsedDraft {
  person: string;
  organization: string;
  event: string;
  reminder: string;
}

export interface OverviewViewModel {
  selectedId: string;
  nodes: OverviewNode[] | null;
  edges: OverviewEdge[] | null;
  followUps: OverviewFollowUp[] | null;
  opportunities: OverviewOpportunity[] | null;
  quickText: string;
  parsedDraft: ParsedDraft;
  demo: boolean;
}

// ---- Software update ----------------------------------------------------

export type UpdatePhase =
  | 'idle'
  | 'checking'
  | 'current'
  | 'available'
  | 'downloading'
  | 'ready'
  | 'installing'
  | 'error';

export interface UpdatePreferences {
  autoCheck: boolean;
  autoDownload: boolean;
}

export interface UpdateStatus {
  currentVersion: string;
  version: string;
  available: boolean;
  phase: UpdatePhase | string;
  message: string;
  downloaded: number;
  total: number;
  notes: string[];
  preferences: UpdatePreferences;
  /** Why the last update was rolled back; only the first status read after the restart carries it. */
  notice: string;
}
