// Every bound operation but the update ones, end to end: Node calls the
// browser shell's bridge (POST /bridge/<Operation>) of two clients, one
// signed in as the administrator and one as a member, against a real
// corvane-teamd on a fresh database. No browser is needed: the bridge is
// the interface's only way to the back end, so this covers the whole path
// page → shell → session runtime → service and back.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { startClient, startTeamd } from '../lib/harness.mjs';

// The operations this flow must reach: every bound operation except the
// local update ones.
const OPERATIONS = [
  'ArchiveProject', 'BootstrapIdentity', 'ChangeCurrentPassword', 'CompleteFollowUp', 'CreateFollowUp',
  'CreateOrganization', 'CreatePerson', 'CreateProject', 'CreateResource', 'CreateResourceIntroduction',
  'CreateTeamMember', 'DecideContactAccess', 'GetAuthState', 'GetContactAccessSummary',
  'GetContactAccessWorkspace', 'GetDatabaseStatus', 'GetNetwork', 'GetOrganization', 'GetOverview', 'GetPerson',
  'GetPersonCadence', 'GetPersonalRelationship', 'GetProjectCreateOptions', 'GetProjectDetail',
  'GetProjectWorkspace', 'GetReminderPreferences', 'GetResourceMatching', 'ListFollowUps', 'ListOrganizations',
  'ListPeople', 'ListTeamMembers', 'LoginIdentity', 'LogoutIdentity', 'ReactivateProject', 'RecordProjectProgress',
  'RequestContactAccess', 'ResetTeamMemberPassword', 'RevokeContactAccess', 'SavePersonCadence',
  'SavePersonalRelationship', 'SaveQuickRecord', 'SaveReminderPreferences', 'UpdateOrganization', 'UpdateProject',
  'UpdateTeamMemberRole', 'UpdateTeamMemberStatus',
];

const ADMIN = { workspaceName: '青杉创业团队', displayName: '林管理', username: 'lin.admin', password: 'Admin-pass-2026' };
const MEMBER = { displayName: '赵成员', username: 'zhao.member', password: 'Member-pass-1', role: 'member' };

const called = new Set();

// One bridge client: the shell's own Host, its token, no Origin (a local
// caller, as the page's fetch of the same origin may omit it).
function bridge(client) {
  const host = new URL(client.origin).host;
  async function raw(name, arg) {
    called.add(name);
    const init = { method: 'POST', headers: { 'X-Corvane-Token': client.token, Host: host } };
    if (arg !== undefined) {
      init.headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(arg);
    }
    const res = await fetch(`${client.origin}/bridge/${name}`, init);
    assert.equal(res.status, 200, `${name}: HTTP ${res.status}`);
    return res.json();
  }
  return {
    // The result of an operation that must succeed.
    async ok(name, arg) {
      const answer = await raw(name, arg);
      assert.equal(answer.ok, true, `${name} ${JSON.stringify(arg)} failed: ${answer.error}`);
      return answer.result;
    },
    // The refusal text of an operation that must fail.
    async refused(name, arg) {
      const answer = await raw(name, arg);
      assert.equal(answer.ok, false, `${name} ${JSON.stringify(arg)} succeeded: ${JSON.stringify(answer.result)}`);
      return answer.error;
    },
  };
}

const has = (list, pred) => Array.isArray(list) && list.some(pred);

test('every bound operation through the bridge against the team service', async (t) => {
  const service = await startTeamd();
  t.after(() => service.stop());
  const adminClient = await startClient({ apiUrl: service.url });
  t.after(() => adminClient.stop());
  const memberClient = await startClient({ apiUrl: service.url });
  t.after(() => memberClient.stop());
  const admin = bridge(adminClient);
  const member = bridge(memberClient);

  try {
    await run(admin, member, service);
  } catch (err) {
    // The reporter prints the stack, which holds the message as it was.
    const more = `\n\ncorvane-teamd:\n${service.describe().slice(-3000)}`;
    err.message += more;
    if (typeof err.stack === 'string') err.stack += more;
    throw err;
  }

  const missing = OPERATIONS.filter((name) => !called.has(name));
  assert.deepEqual(missing, [], 'operations this flow never called');
});

async function run(admin, member, service) {
  // --- Status and the first workspace ----------------------------------
  const status = await admin.ok('GetDatabaseStatus');
  assert.equal(status.connected, true);
  assert.equal(status.message, '团队数据通过认证服务访问');

  let state = await admin.ok('GetAuthState');
  assert.equal(state.setupRequired, true);
  assert.equal(state.authenticated, false);
  // Signed out, a business operation sends nothing and says so.
  assert.equal(await admin.refused('ListPeople'), '登录状态已失效');
  assert.deepEqual(service.requests().filter((r) => r.path.includes('business')), []);

  assert.equal(await admin.refused('BootstrapIdentity', { ...ADMIN, workspaceName: '  ', displayName: ' ', remember: false }),
    '团队名称不能为空');
  state = await admin.ok('BootstrapIdentity', { ...ADMIN, remember: false });
  assert.equal(state.authenticated, true);
  assert.equal(state.setupRequired, false);
  assert.equal(state.user.username, ADMIN.username);
  assert.equal(state.user.role, 'admin');
  assert.equal(state.user.workspaceName, ADMIN.workspaceName);
  assert.equal(await member.refused('BootstrapIdentity', { ...ADMIN, username: 'second.admin', remember: false }),
    '团队已经完成初始化');

  state = await admin.ok('GetAuthState');
  assert.equal(state.authenticated, true);
  assert.equal(state.user.displayName, ADMIN.displayName);

  // --- Team administration ----------------------------------------------
  const created = await admin.ok('CreateTeamMember', { ...MEMBER, mustChangePassword: true });
  assert.equal(created.username, MEMBER.username);
  assert.equal(created.role, 'member');
  assert.equal(created.status, 'active');
  assert.equal(created.mustChangePassword, true);
  const memberId = created.userId;
  assert.ok(memberId);
  assert.equal(await admin.refused('CreateTeamMember', { ...MEMBER, displayName: '另一人', mustChangePassword: false }),
    '该用户名已被使用');

  let members = await admin.ok('ListTeamMembers');
  assert.ok(has(members, (m) => m.userId === memberId && m.displayName === MEMBER.displayName));
  assert.ok(has(members, (m) => m.username === ADMIN.username && m.role === 'admin'));
  const adminId = members.find((m) => m.username === ADMIN.username).userId;

  assert.equal((await admin.ok('UpdateTeamMemberRole', { memberId, role: 'admin' })).role, 'admin');
  assert.equal((await admin.ok('UpdateTeamMemberRole', { memberId, role: 'member' })).role, 'member');
  assert.equal(await admin.refused('UpdateTeamMemberRole', { memberId, role: 'Admin' }), '系统角色不正确');
  assert.equal(await admin.refused('UpdateTeamMemberStatus', { memberId: adminId, status: 'disabled' }),
    '不能对当前账号执行该操作');
  assert.equal((await admin.ok('UpdateTeamMemberStatus', { memberId, status: 'disabled' })).status, 'disabled');
  assert.equal((await admin.ok('UpdateTeamMemberStatus', { memberId, status: 'active' })).status, 'active');
  assert.equal(await admin.refused('ResetTeamMemberPassword', { memberId, password: 'short', mustChangePassword: true }),
    '密码至少需要 8 个字符');
  assert.equal(await admin.ok('ResetTeamMemberPassword', { memberId, password: 'Member-pass-2', mustChangePassword: true }),
    null);
  members = await admin.ok('ListTeamMembers');
  assert.ok(has(members, (m) => m.userId === memberId && m.status === 'active' && m.role === 'member'));

  // --- The member's first sign-in: the reset password must be replaced --
  assert.equal(await member.refused('LoginIdentity', { username: MEMBER.username, password: MEMBER.password, remember: false }),
    '[CV_CREDENTIALS]');
  state = await member.ok('LoginIdentity', { username: MEMBER.username, password: 'Member-pass-2', remember: false });
  assert.equal(state.authenticated, true);
  assert.equal(state.user.mustChangePassword, true);
  assert.equal(await member.refused('ListPeople'), '[CV_PASSWORD_CHANGE_REQUIRED]');
  assert.equal(await member.ok('ChangeCurrentPassword', { currentPassword: 'Member-pass-2', newPassword: 'Member-pass-3' }),
    null);
  // A password change ends the session on this client.
  assert.equal(await member.refused('ListPeople'), '登录状态已失效');
  state = await member.ok('LoginIdentity', { username: MEMBER.username, password: 'Member-pass-3', remember: false });
  assert.equal(state.user.mustChangePassword, false);
  assert.equal(state.user.role, 'member');

  // --- People -----------------------------------------------------------
  assert.equal(await admin.refused('CreatePerson', { name: '   ' }), '姓名不能为空');
  const zhou = await admin.ok('CreatePerson', {
    name: '周明', phone: '13712345678', wechat: 'zhouming88', email: 'zhou@example.com', company: '华东机电',
    role: '总工', industry: '半导体', relationship: 'strong', source: '直接认识', tags: ['芯片', '融资'],
    notes: '老客户', introducerPersonId: '',
  });
  assert.ok(zhou.id);
  assert.equal(zhou.name, '周明');
  assert.equal(zhou.phone, '13712345678');
  assert.equal(zhou.relationship, 'strong');
  assert.deepEqual(zhou.tags, ['芯片', '融资']);
  assert.equal(zhou.contactAccess.level, 'available');
  assert.equal(zhou.introducedBy, null);
  const wu = await admin.ok('CreatePerson', {
    name: '吴越', phone: '13900001111', company: '中介所', relationship: 'normal', source: '活动会议', tags: [],
    introducerPersonId: zhou.id,
  });
  assert.equal(wu.introducedBy.id, zhou.id);
  assert.equal(wu.source, '他人介绍');

  const people = await admin.ok('ListPeople');
  assert.ok(has(people, (p) => p.id === zhou.id) && has(people, (p) => p.id === wu.id));
  const got = await admin.ok('GetPerson', zhou.id);
  assert.equal(got.id, zhou.id);
  assert.equal(got.email, 'zhou@example.com');
  assert.equal(await admin.refused('GetPerson', '00000000-0000-4000-8000-000000000000'), '联系人不存在');

  // --- Organizations ----------------------------------------------------
  assert.equal(await admin.refused('CreateOrganization', { name: ' ' }), '组织名称不能为空');
  const org = await admin.ok('CreateOrganization', {
    name: '华东机电', organizationType: '企业', region: '上海', relationshipStatus: 'stable', tags: ['制造'],
    notes: '重点客户',
  });
  assert.ok(org.id);
  assert.equal(org.name, '华东机电');
  const orgUpdated = await admin.ok('UpdateOrganization', {
    id: org.id, name: '华东机电', organizationType: '企业', region: '上海', relationshipStatus: 'key', tags: ['制造'],
    notes: '升级为重点',
  });
  assert.equal(orgUpdated.id, org.id);
  assert.equal(orgUpdated.relationshipStatus, 'key');
  assert.ok(has(await admin.ok('ListOrganizations'), (o) => o.id === org.id && o.relationshipStatus === 'key'));

  // --- Follow-ups and engagement ----------------------------------------
  const task = await admin.ok('CreateFollowUp', {
    personId: zhou.id, title: '约见面', dueAt: '2030-05-01T10:00:00+08:00', ownerName: '', planNotes: '带资料',
  });
  assert.equal(task.status, 'pending');
  assert.equal(task.personName, '周明');
  assert.equal(task.dueAt, '2030-05-01T02:00:00.000Z');
  assert.equal(await admin.refused('CreateFollowUp', { personId: zhou.id, title: '回访', dueAt: '2025-05-01 10:00' }),
    '计划时间无效');
  assert.ok(has(await admin.ok('ListFollowUps'), (f) => f.id === task.id));
  const detail = await admin.ok('GetOrganization', org.id);
  assert.equal(detail.id, org.id);
  assert.equal(detail.contactCount, 1);
  assert.equal(detail.pendingFollowUps, 1);
  assert.ok(has(detail.keyContacts, (c) => c.name === '周明'));

  const done = await admin.ok('CompleteFollowUp', {
    taskId: task.id, method: 'visit', followedUpAt: '2026-03-01T08:00:00Z', content: '见面聊了方案',
    resultStatus: 'continue', scheduleNext: true, nextTitle: '发报价', nextDueAt: '2030-06-01T00:00:00Z',
    nextOwnerName: '',
  });
  assert.equal(done.completedTask.id, task.id);
  assert.equal(done.completedTask.status, 'completed');
  assert.equal(done.nextTask.title, '发报价');
  assert.equal(await admin.refused('CompleteFollowUp', {
    taskId: task.id, method: 'phone', followedUpAt: '2026-03-01T08:00:00Z', content: '又聊', resultStatus: 'progressed',
  }), '该跟进任务已完成');

  const record = {
    requestId: '0f0e0d0c-0b0a-4900-8800-112233445566', personId: zhou.id, kind: 'contact', content: '微信聊了近况',
    occurredAt: '2026-06-01T01:00:00.000Z', method: 'wechat', reminderAt: '2031-01-01T00:00:00.000Z',
    reminderTitle: '新年问候',
  };
  const first = await admin.ok('SaveQuickRecord', record);
  assert.ok(first.id);
  // A retry of the same record stores nothing new and answers the same id.
  assert.equal((await admin.ok('SaveQuickRecord', record)).id, first.id);
  assert.equal(await admin.refused('SaveQuickRecord', { ...record, requestId: '0f0e0d0c-0b0a-4900-8800-112233445567', kind: 'call' }),
    '记录类型无效');
  const afterRecord = await admin.ok('GetPerson', zhou.id);
  assert.equal(afterRecord.lastContactAt, '2026-06-01T01:00:00.000Z');
  // The completed follow-up is an interaction too; the retried record is only one.
  assert.equal(afterRecord.interactions.filter((i) => i.title === record.content || i.notes === record.content).length, 1,
    JSON.stringify(afterRecord.interactions));
  assert.equal((await admin.ok('ListFollowUps')).filter((f) => f.title === '新年问候').length, 1);

  const prefs = await admin.ok('GetReminderPreferences');
  assert.equal(prefs.intervalDays, 30);
  const cadence = await admin.ok('GetPersonCadence', zhou.id);
  assert.equal(cadence.mode, 'inherit');
  assert.equal(cadence.intervalDays, 30);
  assert.equal(cadence.canManage, true);
  const savedPrefs = await admin.ok('SaveReminderPreferences', {
    enabled: true, intervalDays: 14, summaryTime: '08:30', timezone: 'Asia/Shanghai', applyExisting: false,
  });
  assert.equal(savedPrefs.intervalDays, 14);
  assert.equal(savedPrefs.summaryTime, '08:30');
  assert.equal((await admin.ok('GetReminderPreferences')).timezone, 'Asia/Shanghai');
  // Not applied to existing contacts: this one keeps its interval.
  assert.equal((await admin.ok('GetPersonCadence', zhou.id)).intervalDays, 30);
  assert.equal(await admin.refused('SaveReminderPreferences', {
    enabled: true, intervalDays: 366, summaryTime: '09:00', timezone: 'UTC',
  }), '联系周期需要为1至365天');
  const custom = await admin.ok('SavePersonCadence', { personId: zhou.id, mode: 'custom', intervalDays: 10 });
  assert.equal(custom.mode, 'custom');
  assert.equal(custom.intervalDays, 10);
  assert.equal((await admin.ok('GetPersonCadence', zhou.id)).intervalDays, 10);

  // --- Projects ---------------------------------------------------------
  const options = await admin.ok('GetProjectCreateOptions');
  assert.ok(Array.isArray(options.people) && options.people.length >= 1);
  const ws = await admin.ok('CreateProject', {
    name: '数字化项目', organizationId: org.id, stage: 'lead', status: 'active', nextActionTitle: '启动会',
    nextActionAt: '2030-01-02T03:04:05Z',
  });
  const projectId = ws.selectedProjectId;
  assert.ok(projectId);
  assert.ok(has(ws.projects, (p) => p.id === projectId && p.organizationName === '华东机电'));
  assert.equal(await admin.refused('UpdateProject', { projectId, name: '数字化项目', stage: 'unknown', status: 'active' }),
    '请选择有效的项目阶段和状态');
  const updated = await admin.ok('UpdateProject', {
    projectId, name: '数字化项目二期', goal: '上线', stage: 'evaluation', status: 'risk', organizationId: org.id,
  });
  assert.equal(updated.name, '数字化项目二期');
  assert.equal(updated.status, 'risk');
  const progress = await admin.ok('RecordProjectProgress', {
    projectId, channel: 'wechat', occurredAt: '2026-05-01T08:00:00Z', title: '对齐需求', summary: '确认范围',
    stage: 'negotiation', status: 'active', scheduleNext: true, nextActionTitle: '发方案',
    nextActionAt: '2030-02-01T00:00:00Z',
  });
  assert.equal(progress.stage, 'negotiation');
  assert.ok(has(progress.updates, (u) => u.title === '发方案'));
  const projectDetail = await admin.ok('GetProjectDetail', projectId);
  assert.equal(projectDetail.name, '数字化项目二期');
  assert.equal(projectDetail.archivedAt, '');
  const archived = await admin.ok('ArchiveProject', {
    projectId, conclusion: 'completed', reason: '交付完成', closedAt: '2026-06-01T00:00:00.000Z',
  });
  assert.ok(has(archived.archivedProjects, (p) => p.id === projectId));
  assert.equal(await admin.refused('ArchiveProject', {
    projectId, conclusion: 'completed', reason: '再次', closedAt: '2026-06-01T00:00:00Z',
  }), '项目已归档');
  const back = await admin.ok('ReactivateProject', { projectId, actorName: '' });
  assert.equal(back.selectedProjectId, projectId);
  assert.ok(has(back.projects, (p) => p.id === projectId));
  const workspace = await admin.ok('GetProjectWorkspace', projectId);
  assert.equal(workspace.selectedProjectId, projectId);
  assert.equal(workspace.demo, false);
  // An empty identifier is a valid "no selection".
  assert.ok(Array.isArray((await admin.ok('GetProjectWorkspace', '')).projects));

  // --- Network, personal relationships, overview ------------------------
  assert.equal((await admin.ok('GetPersonalRelationship', wu.id)).exists, false);
  assert.equal(await admin.refused('SavePersonalRelationship', { personId: wu.id, strength: 'Close' }), '请选择熟悉程度');
  const rel = await admin.ok('SavePersonalRelationship', {
    personId: wu.id, strength: 'familiar', source: '工作认识', metOn: '2020-02-29', privateNote: '老朋友',
  });
  assert.equal(rel.exists, true);
  assert.equal(rel.strength, 'familiar');
  const relAgain = await admin.ok('GetPersonalRelationship', wu.id);
  assert.equal(relAgain.privateNote, '老朋友');
  assert.equal(relAgain.metOn, '2020-02-29');
  const network = await admin.ok('GetNetwork');
  assert.equal(network.currentUser.name, ADMIN.displayName);
  assert.ok(has(network.people, (p) => p.id === zhou.id));
  assert.ok(has(network.edges, (e) => e.sourceId === zhou.id && e.targetId === wu.id));
  const overview = await admin.ok('GetOverview');
  assert.ok(Array.isArray(overview.nodes) && overview.nodes.length >= 2);
  assert.equal(overview.nodes[0].kind, 'member');

  // --- Resources ---------------------------------------------------------
  assert.equal(await admin.refused('CreateResource', { type: 'demand', title: ' ', description: '寻找投资方' }),
    '请输入资源标题');
  const resources = await admin.ok('CreateResource', {
    type: 'demand', title: '芯片企业融资对接', description: '寻找投资方', industry: '半导体', region: '',
    status: 'active', tags: ['芯片', '融资'],
  });
  const resourceId = resources.selectedResourceId;
  assert.ok(resourceId);
  assert.ok(has(resources.resources, (r) => r.id === resourceId && r.title === '芯片企业融资对接'));
  const matching = await admin.ok('GetResourceMatching', resourceId);
  assert.equal(matching.selectedResourceId, resourceId);
  const candidate = matching.candidates.find((c) => c.id === zhou.id);
  assert.ok(candidate, `周明 is no candidate: ${JSON.stringify(matching.candidates)}`);
  assert.ok(candidate.reasons.length >= 1);
  const intro = await admin.ok('CreateResourceIntroduction', {
    resourceId, candidatePersonId: zhou.id, contactMethod: 'wechat', purpose: '融资对接', title: '请吴越引荐',
    scheduledAt: '2030-01-01T00:00:00+08:00',
  });
  assert.ok(intro.followUpTaskId);
  assert.ok(has(await admin.ok('ListFollowUps'), (f) => f.id === intro.followUpTaskId && f.title === '请吴越引荐'));

  // --- Contact access: the member asks, the administrator decides ------
  let seen = await member.ok('GetPerson', zhou.id);
  assert.equal(seen.contactAccess.level, 'protected');
  assert.notEqual(seen.phone, '13712345678');
  assert.equal(seen.phone, '137****5678');
  assert.notEqual(seen.email, 'zhou@example.com');
  assert.notEqual(seen.wechat, 'zhouming88');
  assert.ok(has(await member.ok('ListPeople'), (p) => p.id === zhou.id && p.phone !== '13712345678'));
  // No path that returns the person gives the member the protected values.
  const secrets = ['13712345678', 'zhouming88', 'zhou@example.com'];
  for (const [name, arg] of [['ListPeople'], ['GetOrganization', org.id], ['GetResourceMatching', resourceId],
    ['GetNetwork'], ['GetOverview']]) {
    const text = JSON.stringify(await member.ok(name, arg));
    for (const secret of secrets) assert.ok(!text.includes(secret), `${name} shows the member ${secret}`);
  }
  const accessInNetwork = async () => (await member.ok('GetNetwork')).people.find((p) => p.id === zhou.id)?.access;
  assert.equal(await accessInNetwork(), 'protected');

  assert.equal(await member.refused('RequestContactAccess', { personId: zhou.id, fields: ['phone'], reason: ' 四个字 ' }),
    '申请原因至少需要 5 个字符');
  const request = await member.ok('RequestContactAccess', {
    personId: zhou.id, fields: ['phone', 'email'], reason: '洽谈合作项目',
  });
  assert.equal(request.status, 'pending');
  assert.equal(request.canProcess, false);
  seen = await member.ok('GetPerson', zhou.id);
  assert.equal(seen.contactAccess.requestId, request.id);
  assert.equal(seen.contactAccess.requestStatus, 'pending');
  assert.equal(seen.phone, '137****5678');
  assert.equal(await accessInNetwork(), 'pending');
  assert.equal(await member.refused('RequestContactAccess', { personId: zhou.id, fields: ['phone'], reason: '再次申请查看' }),
    '已有待处理的申请，请等待负责人处理');

  const adminSummary = await admin.ok('GetContactAccessSummary');
  assert.equal(adminSummary.pending, 1);
  const adminQueue = await admin.ok('GetContactAccessWorkspace');
  assert.ok(has(adminQueue.pending, (r) => r.id === request.id && r.canProcess === true));
  const memberQueue = await member.ok('GetContactAccessWorkspace');
  assert.equal(memberQueue.pending.length, 0);
  assert.equal((await member.ok('GetContactAccessSummary')).pending, 0);
  // A 403 of the service reaches the interface as its coded failure.
  assert.equal(await member.refused('DecideContactAccess', { requestId: request.id, approve: true }), '[CV_FORBIDDEN]');

  const approved = await admin.ok('DecideContactAccess', { requestId: request.id, approve: true });
  assert.equal(approved.id, request.id);
  assert.equal(approved.status, 'approved');
  seen = await member.ok('GetPerson', zhou.id);
  assert.equal(seen.phone, '13712345678');
  assert.equal(seen.email, 'zhou@example.com');
  assert.notEqual(seen.wechat, 'zhouming88', 'WeChat was not asked for and stays masked');
  assert.equal(await accessInNetwork(), 'granted');
  const afterDecision = await admin.ok('GetContactAccessSummary');
  assert.equal(afterDecision.pending, 0);
  assert.ok(afterDecision.grants >= 1 && afterDecision.handled >= 1);

  const revoked = await admin.ok('RevokeContactAccess', { requestId: request.id });
  assert.equal(revoked.status, 'revoked');
  assert.equal(await admin.refused('RevokeContactAccess', { requestId: request.id }), '该授权不在有效期内');
  seen = await member.ok('GetPerson', zhou.id);
  assert.equal(seen.phone, '137****5678');
  assert.equal(seen.email === 'zhou@example.com', false);
  assert.equal(await accessInNetwork(), 'protected');

  // --- Disabling the member ends the session it holds ------------------
  assert.equal((await admin.ok('UpdateTeamMemberStatus', { memberId, status: 'disabled' })).status, 'disabled');
  assert.equal(await member.refused('ListPeople'), '[CV_SESSION_EXPIRED]');
  // The expired token is forgotten: signed out, and nothing more is sent.
  assert.equal((await member.ok('GetAuthState')).authenticated, false);
  assert.equal(await member.refused('GetOverview'), '登录状态已失效');

  // --- Own password, then sign-out --------------------------------------
  assert.equal(await admin.refused('ChangeCurrentPassword', { currentPassword: 'wrong-password', newPassword: 'Admin-pass-2027' }),
    '当前密码不正确');
  assert.equal(await admin.ok('ChangeCurrentPassword', { currentPassword: ADMIN.password, newPassword: 'Admin-pass-2027' }),
    null);
  assert.equal((await admin.ok('GetAuthState')).authenticated, false);
  state = await admin.ok('LoginIdentity', { username: ADMIN.username, password: 'Admin-pass-2027', remember: false });
  assert.equal(state.authenticated, true);
  assert.equal(await admin.ok('LogoutIdentity'), null);
  assert.equal((await admin.ok('GetAuthState')).authenticated, false);
  const before = service.requests().length;
  assert.equal(await admin.refused('ListTeamMembers'), '登录状态已失效');
  assert.equal(service.requests().length, before, 'a call without a session reached the service');
  // The log names business calls by path: the empty checks above are not vacuous.
  assert.ok(service.requests().some((r) => r.path === '/api/v1/business/people.list' && r.status === 200));

  // Signed out already, sign-out still succeeds locally.
  assert.equal(await member.ok('LogoutIdentity'), null);
}
