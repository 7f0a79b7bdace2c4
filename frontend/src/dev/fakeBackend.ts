// Development preview only (dev.html under `npm run dev`): a stand-in for the
// bound object the desktop shell publishes, so screens can be looked at in a
// plain browser. Never part of the built bundle. `?state=` picks the start:
// setup, signin (default), change, frame, error.

import type { AuthState, OrganizationSummary, Person, Principal } from '../bridge/records';

const params = new URLSearchParams(window.location.search);
const start = params.get('state') ?? 'signin';

const admin: Principal = {
  userId: 'u-1',
  workspaceId: 'w-1',
  workspaceName: '青禾创投',
  displayName: '林晓舟',
  username: 'linxz',
  role: 'admin',
  mustChangePassword: start === 'change',
};

function person(id: string, name: string, company: string, role: string): Person {
  return {
    id, name, company, role, phone: '', wechat: '', email: '', industry: '', relationship: 'normal',
    source: '直接认识', tags: [], notes: '', lastContactAt: '', nextFollowUpAt: '', nextFollowUpNote: '',
    createdAt: '', updatedAt: '', interactions: null, opportunities: null,
    contactAccess: { level: '', requestId: '', requestStatus: '', ownerName: '', visibleFields: null },
    introducedBy: null,
  };
}

const people = [
  person('p-1', '周明远', '远山资本', '合伙人'),
  person('p-2', '陈思琪', '星河医疗', '市场总监'),
  person('p-3', '王立诚', '立诚律师事务所', ''),
];

const organizations: OrganizationSummary[] = [
  {
    id: 'o-1', name: '远山资本', organizationType: '投资机构', industry: '金融', region: '上海',
    relationshipStatus: 'key', contactCount: 3, activeRelationCount: 2, pendingFollowUps: 1, lastActivityAt: '',
  },
];

let state: AuthState =
  start === 'setup'
    ? { setupRequired: true, authenticated: false }
    : start === 'signin' || start === 'error'
      ? { setupRequired: false, authenticated: false }
      : { setupRequired: false, authenticated: true, user: admin };

const delay = <T>(value: T, ms = 150) => new Promise<T>((resolve) => setTimeout(() => resolve(value), ms));

window.corvane = {
  GetAuthState: () => (start === 'error' ? Promise.reject('[CV_CONFIG_INVALID]') : delay(state)),
  LoginIdentity: (input: unknown) => {
    const { password } = input as { password: string };
    if (password !== 'password1') return Promise.reject('[CV_CREDENTIALS]');
    state = { setupRequired: false, authenticated: true, user: admin };
    return delay(state, 400);
  },
  BootstrapIdentity: () => delay({ setupRequired: false, authenticated: true, user: admin }, 400),
  LogoutIdentity: () => delay(undefined),
  ChangeCurrentPassword: () => delay(undefined, 400),
  AcknowledgeUpdateLaunch: () => delay(undefined),
  GetContactAccessSummary: () => delay({ pending: 3, grants: 5, handled: 12 }),
  ListFollowUps: () => delay([]),
  ListPeople: () => delay(people, 250),
  ListOrganizations: () => delay(organizations, 250),
};

// `?search=TEXT` types into the search box, `?collapse=1` collapses the
// sidebar and `?menu=1` opens the user menu
// once the frame is shown, so a headless screenshot can show them.
function whenPresent(selector: string, act: (el: HTMLElement) => void, tries = 50) {
  const el = document.querySelector<HTMLElement>(selector);
  if (el) act(el);
  else if (tries > 0) setTimeout(() => whenPresent(selector, act, tries - 1), 100);
}

const search = params.get('search');
if (search) {
  whenPresent('input[type="search"]', (el) => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
    setter?.call(el, search);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
if (params.get('collapse')) {
  whenPresent('button[aria-label="收起"]', (el) => el.click());
}
if (params.get('menu')) {
  whenPresent('button[aria-label="当前用户菜单"]', (el) => el.click());
}
