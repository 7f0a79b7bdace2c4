// Rules of the relationship network screen, without React: where each card
// stands, which connectors are drawn and how they bend, the zoom steps, which
// contact is shown, the introducer search and the screen's derived texts.
// Positions are fixed numbers in layout units; the canvas scales them.

import type { PersonCard } from '../../bridge/helpers';
import type {
  NetworkEdge,
  NetworkFollowUp,
  NetworkMember,
  NetworkPerson,
  NetworkWorkspace,
  PersonalRelationship,
} from '../../bridge/records';

export type NetworkScope = 'mine' | 'team';

export interface LayoutNode {
  person: NetworkPerson;
  x: number;
  y: number;
  /** A contact of another member, drawn because a kept edge reaches it. */
  context: boolean;
  /** 0–2. */
  tone: number;
}

export interface MemberGroup {
  ownerId: string;
  name: string;
  count: number;
  x: number;
  tone: number;
}

export interface NetworkLayout {
  nodes: LayoutNode[];
  edges: NetworkEdge[];
  unconnected: NetworkPerson[];
  groups: MemberGroup[];
  ownedCount: number;
  contextCount: number;
  width: number;
  height: number;
}

export interface LayoutFilters {
  scope: NetworkScope;
  /** Member id or '' for all; read in team scope only. */
  owner: string;
  /** Edge label or '' for all. */
  label: string;
}

const MINE_WIDTH = 780;
const GROUP_STEP = 286;
const MIN_HEIGHT = 430;
/** Height a node takes below its y, for the canvas height. */
const NODE_EXTENT = 140;
export const CARD_HEIGHT = 105;

export function cardWidth(scope: NetworkScope): number {
  return scope === 'mine' ? 236 : 190;
}

/** Places the contacts of one scope and filter on the canvas. */
export function computeNetworkLayout(workspace: NetworkWorkspace, filters: LayoutFilters): NetworkLayout {
  const people = workspace.people ?? [];
  const me = workspace.currentUser.id;
  const owned = people.filter((p) =>
    filters.scope === 'mine' ? p.ownerId === me : filters.owner === '' || p.ownerId === filters.owner,
  );
  const ownedIds = new Set(owned.map((p) => p.id));
  const edges = (workspace.edges ?? []).filter(
    (e) => (filters.label === '' || e.label === filters.label) && (ownedIds.has(e.sourceId) || ownedIds.has(e.targetId)),
  );
  const linked = new Set<string>();
  for (const e of edges) {
    linked.add(e.sourceId);
    linked.add(e.targetId);
  }
  const context = people.filter((p) => !ownedIds.has(p.id) && linked.has(p.id));
  const placed = [...owned.filter((p) => linked.has(p.id)), ...context];
  const unconnected = owned.filter((p) => !linked.has(p.id));

  const groups: MemberGroup[] = [];
  const nodes: LayoutNode[] = [];
  if (filters.scope === 'mine') {
    placed.forEach((person, n) => {
      nodes.push({
        person,
        x: n === 0 ? 44 : 452,
        y: n === 0 ? 146 : 64 + 170 * (n - 1),
        context: !ownedIds.has(person.id),
        tone: person.ownerId === me ? 0 : 1,
      });
    });
  } else {
    const owners: string[] = [];
    for (const p of placed) if (!owners.includes(p.ownerId)) owners.push(p.ownerId);
    const rank = [me, ...(workspace.members ?? []).map((m) => m.id), ''];
    // Array.prototype.sort is stable; an owner missing from the ranking is -1 and leads.
    owners.sort((a, b) => rank.indexOf(a) - rank.indexOf(b));
    owners.forEach((ownerId, t) => {
      const mine = placed.filter((p) => p.ownerId === ownerId);
      const group: MemberGroup = {
        ownerId,
        name: mine[0]?.ownerName || '待确认',
        count: mine.length,
        x: 22 + GROUP_STEP * t,
        tone: t % 3,
      };
      groups.push(group);
      mine.forEach((person, n) => {
        nodes.push({ person, x: group.x, y: 76 + 150 * n, context: !ownedIds.has(person.id), tone: group.tone });
      });
    });
  }

  const lowest = nodes.reduce((max, node) => Math.max(max, node.y), Number.NEGATIVE_INFINITY);
  return {
    nodes,
    edges,
    unconnected,
    groups,
    ownedCount: owned.length,
    contextCount: context.length,
    width: filters.scope === 'mine' ? MINE_WIDTH : Math.max(MINE_WIDTH, GROUP_STEP * groups.length),
    height: Math.max(MIN_HEIGHT, lowest + NODE_EXTENT),
  };
}

// ---- Connectors ---------------------------------------------------------

export interface Point {
  x: number;
  y: number;
}

export interface Connector {
  edge: NetworkEdge;
  start: Point;
  end: Point;
  c1: Point;
  c2: Point;
  /** SVG path data: one cubic Bézier. */
  d: string;
  label: Point;
  active: boolean;
  introduction: boolean;
  context: boolean;
}

export function isIntroduction(label: string): boolean {
  return label.includes('引荐');
}

/** One cubic Bézier per kept edge whose two contacts are both placed. */
export function computeConnectors(layout: NetworkLayout, scope: NetworkScope, selectedId: string): Connector[] {
  const w = cardWidth(scope);
  const byId = new Map(layout.nodes.map((node) => [node.person.id, node]));
  const out: Connector[] = [];
  for (const edge of layout.edges) {
    const s = byId.get(edge.sourceId);
    const t = byId.get(edge.targetId);
    if (!s || !t) continue;
    const vertical = s.x === t.x;
    const forward = vertical ? t.y > s.y : t.x > s.x;
    let start: Point;
    let end: Point;
    let c1: Point;
    let c2: Point;
    let mid: Point;
    if (vertical) {
      start = { x: s.x + w / 2, y: forward ? s.y + CARD_HEIGHT : s.y };
      end = { x: t.x + w / 2, y: forward ? t.y : t.y + CARD_HEIGHT };
      mid = { x: (start.x + end.x) / 2, y: (start.y + end.y) / 2 };
      c1 = { x: start.x, y: mid.y };
      c2 = { x: end.x, y: mid.y };
    } else {
      start = { x: forward ? s.x + w : s.x, y: s.y + 50 };
      end = { x: forward ? t.x : t.x + w, y: t.y + 50 };
      mid = { x: (start.x + end.x) / 2, y: (start.y + end.y) / 2 };
      c1 = { x: mid.x, y: start.y };
      c2 = { x: mid.x, y: end.y };
    }
    out.push({
      edge,
      start,
      end,
      c1,
      c2,
      d: `M ${start.x} ${start.y} C ${c1.x} ${c1.y}, ${c2.x} ${c2.y}, ${end.x} ${end.y}`,
      label: { x: vertical ? mid.x + 28 : mid.x, y: mid.y - 12 },
      active: selectedId !== '' && (edge.sourceId === selectedId || edge.targetId === selectedId),
      introduction: isIntroduction(edge.label),
      context: s.context || t.context,
    });
  }
  return out;
}

// ---- What intersects the visible area -----------------------------------

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

function overlaps(a: Rect, b: Rect): boolean {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

export function nodesInView(nodes: ReadonlyArray<LayoutNode>, scope: NetworkScope, view: Rect): LayoutNode[] {
  const w = cardWidth(scope);
  return nodes.filter((n) => overlaps({ x: n.x, y: n.y, width: w, height: CARD_HEIGHT }, view));
}

/**
 * Connectors whose curve may cross the view: a cubic Bézier stays inside the
 * box of its four points, and here the control points lie between start and
 * end. An active connector's label reaches a little further.
 */
export function connectorsInView(connectors: ReadonlyArray<Connector>, view: Rect): Connector[] {
  return connectors.filter((c) => {
    const x = Math.min(c.start.x, c.end.x, c.label.x - 60);
    const y = Math.min(c.start.y, c.end.y, c.label.y - 16);
    const right = Math.max(c.start.x, c.end.x, c.label.x + 60);
    const bottom = Math.max(c.start.y, c.end.y, c.label.y + 8);
    return overlaps({ x, y, width: right - x, height: bottom - y }, view);
  });
}

// ---- Trimming connectors to the visible area ----------------------------
//
// A connector's path may be far longer than the view (a column of hundreds of
// cards); stroking it in full costs time in proportion to its length even
// where it is clipped, so each drawn connector is cut to the view first.
// Every connector's control points run monotonically in x and in y from start
// to end, so x(t) and y(t) are monotone and the part of the curve inside a
// box is one parameter interval.

export interface Cubic {
  p0: Point;
  p1: Point;
  p2: Point;
  p3: Point;
}

const lerp = (a: Point, b: Point, t: number): Point => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });

export function cubicAt(c: Cubic, t: number): Point {
  const a = lerp(c.p0, c.p1, t);
  const b = lerp(c.p1, c.p2, t);
  const d = lerp(c.p2, c.p3, t);
  return lerp(lerp(a, b, t), lerp(b, d, t), t);
}

/** The curve's first part, up to t, by de Casteljau. */
function headOf(c: Cubic, t: number): Cubic {
  const a = lerp(c.p0, c.p1, t);
  const b = lerp(c.p1, c.p2, t);
  const d = lerp(c.p2, c.p3, t);
  const ab = lerp(a, b, t);
  const bd = lerp(b, d, t);
  return { p0: c.p0, p1: a, p2: ab, p3: lerp(ab, bd, t) };
}

/** The curve's last part, from t, by de Casteljau. */
function tailOf(c: Cubic, t: number): Cubic {
  const a = lerp(c.p0, c.p1, t);
  const b = lerp(c.p1, c.p2, t);
  const d = lerp(c.p2, c.p3, t);
  const bd = lerp(b, d, t);
  return { p0: lerp(lerp(a, b, t), bd, t), p1: bd, p2: d, p3: c.p3 };
}

/** The piece of the curve between the parameters t0 ≤ t1 (both in 0–1). */
export function splitCubic(c: Cubic, t0: number, t1: number): Cubic {
  const head = t1 >= 1 ? c : headOf(c, t1);
  return t0 <= 0 ? head : tailOf(head, t0 / t1);
}

/** Where a monotone f on 0–1 lies within lo–hi, as a parameter interval. */
function monotoneSpan(f: (t: number) => number, lo: number, hi: number): [number, number] | null {
  const f0 = f(0);
  const f1 = f(1);
  if (Math.max(f0, f1) < lo || Math.min(f0, f1) > hi) return null;
  const rising = f1 >= f0;
  // The first t from which f has passed the bound it meets first, and the last
  // t before it passes the other one.
  const enter = rising ? lo : hi;
  const leave = rising ? hi : lo;
  const before = (t: number, bound: number) => (rising ? f(t) < bound : f(t) > bound);
  const after = (t: number, bound: number) => (rising ? f(t) > bound : f(t) < bound);
  const solve = (test: (t: number) => boolean) => {
    // test is true on [0, t*) and false after it; 2^-30 in t is far below
    // the trimming margin even on the longest connector.
    let a = 0;
    let b = 1;
    for (let i = 0; i < 30; i += 1) {
      const m = (a + b) / 2;
      if (test(m)) a = m;
      else b = m;
    }
    return (a + b) / 2;
  };
  const t0 = before(0, enter) ? solve((t) => before(t, enter)) : 0;
  const t1 = after(1, leave) ? solve((t) => !after(t, leave)) : 1;
  return t0 <= t1 ? [t0, t1] : null;
}

/** One coordinate of a cubic Bézier from its four control values (no points built: it runs in loops). */
function bernstein(a: number, b: number, c: number, d: number, t: number): number {
  const u = 1 - t;
  return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

/** The parameter interval of a curve with monotone x(t) and y(t) that lies inside box, or null. */
export function cubicSpanInBox(c: Cubic, box: Rect): [number, number] | null {
  const { p0, p1, p2, p3 } = c;
  const xs = monotoneSpan((t) => bernstein(p0.x, p1.x, p2.x, p3.x, t), box.x, box.x + box.width);
  if (!xs) return null;
  const ys = monotoneSpan((t) => bernstein(p0.y, p1.y, p2.y, p3.y, t), box.y, box.y + box.height);
  if (!ys) return null;
  const t0 = Math.max(xs[0], ys[0]);
  const t1 = Math.min(xs[1], ys[1]);
  return t0 <= t1 ? [t0, t1] : null;
}

/** Length of the curve, measured along a polyline of 32 pieces. */
export function cubicLength(c: Cubic): number {
  let length = 0;
  let last = c.p0;
  for (let i = 1; i <= 32; i += 1) {
    const p = cubicAt(c, i / 32);
    length += Math.hypot(p.x - last.x, p.y - last.y);
    last = p;
  }
  return length;
}

const num = (v: number) => String(Math.round(v * 100) / 100);

export interface DrawnConnector {
  connector: Connector;
  /** Path data of the part inside the box ('' when only the label is there). */
  d: string;
  /** Length of the part cut off before the drawn one, to keep a dash pattern in step. */
  dashOffset: number;
}

/**
 * The part of a connector inside box, or null when the curve misses it. A
 * connector within one column is a straight vertical line and is cut exactly;
 * a sideways one is split where it enters and leaves the box.
 */
export function trimConnector(connector: Connector, box: Rect): DrawnConnector | null {
  const { start, end } = connector;
  if (start.x === end.x) {
    const lo = box.y;
    const hi = box.y + box.height;
    if (start.x < box.x || start.x > box.x + box.width) return null;
    if (Math.max(start.y, end.y) < lo || Math.min(start.y, end.y) > hi) return null;
    const clamp = (y: number) => Math.min(hi, Math.max(lo, y));
    const y0 = clamp(start.y);
    const y1 = clamp(end.y);
    if (y0 === start.y && y1 === end.y) return { connector, d: connector.d, dashOffset: 0 };
    return { connector, d: `M ${num(start.x)} ${num(y0)} L ${num(end.x)} ${num(y1)}`, dashOffset: Math.abs(y0 - start.y) };
  }
  const curve = { p0: start, p1: connector.c1, p2: connector.c2, p3: end };
  const span = cubicSpanInBox(curve, box);
  if (!span) return null;
  const [t0, t1] = span;
  if (t0 === 0 && t1 === 1) return { connector, d: connector.d, dashOffset: 0 };
  const part = splitCubic(curve, t0, t1);
  return {
    connector,
    d: `M ${num(part.p0.x)} ${num(part.p0.y)} C ${num(part.p1.x)} ${num(part.p1.y)}, ${num(part.p2.x)} ${num(part.p2.y)}, ${num(part.p3.x)} ${num(part.p3.y)}`,
    dashOffset: t0 > 0 ? cubicLength(splitCubic(curve, 0, t0)) : 0,
  };
}

/** Beyond the view, so a cut end never shows its cap. */
const TRIM_MARGIN = 4;

/**
 * The connectors to draw for a view, each cut to it: those whose curve meets
 * the view, and an active one whose label alone does (drawn without a path).
 */
export function drawnConnectors(connectors: ReadonlyArray<Connector>, view: Rect): DrawnConnector[] {
  const box = {
    x: view.x - TRIM_MARGIN,
    y: view.y - TRIM_MARGIN,
    width: view.width + 2 * TRIM_MARGIN,
    height: view.height + 2 * TRIM_MARGIN,
  };
  const out: DrawnConnector[] = [];
  for (const c of connectorsInView(connectors, view)) {
    const drawn = trimConnector(c, box);
    if (drawn) out.push(drawn);
    else if (c.active) out.push({ connector: c, d: '', dashOffset: 0 });
  }
  return out;
}

/**
 * The tiles of the canvas (`tileWidth` × `tileHeight`, counted from its
 * top-left corner) that meet the view, row by row, cut to the canvas.
 */
export function tilesInView(view: Rect, canvasWidth: number, canvasHeight: number, tileWidth: number, tileHeight: number): Rect[] {
  const first = (v: number, size: number) => Math.max(0, Math.floor(v / size));
  const last = (v: number, end: number, size: number) => Math.floor((Math.min(end, v) - 1e-9) / size);
  const tiles: Rect[] = [];
  for (let row = first(view.y, tileHeight); row <= last(view.y + view.height, canvasHeight, tileHeight); row += 1) {
    for (let col = first(view.x, tileWidth); col <= last(view.x + view.width, canvasWidth, tileWidth); col += 1) {
      const x = col * tileWidth;
      const y = row * tileHeight;
      tiles.push({ x, y, width: Math.min(tileWidth, canvasWidth - x), height: Math.min(tileHeight, canvasHeight - y) });
    }
  }
  return tiles;
}

// ---- Zoom ---------------------------------------------------------------

export const MIN_ZOOM = 0.35;
export const MAX_ZOOM = 1.5;
const ZOOM_STEP = 0.1;

// Steps of 0.1 pile up binary fractions; three decimals are all the zoom needs.
const tidy = (z: number) => Math.round(z * 1000) / 1000;

export function fitZoom(viewportWidth: number, viewportHeight: number, canvasWidth: number, canvasHeight: number): number {
  return Math.min(1, Math.max(MIN_ZOOM, Math.min(viewportWidth / canvasWidth, viewportHeight / canvasHeight)));
}

export function zoomOut(zoom: number): number {
  return Math.max(MIN_ZOOM, tidy(zoom - ZOOM_STEP));
}

export function zoomIn(zoom: number): number {
  return Math.min(MAX_ZOOM, tidy(zoom + ZOOM_STEP));
}

// ---- Selection ----------------------------------------------------------

/** The contact the inspector shows for the picked id under the current layout. */
export function shownPerson(layout: NetworkLayout, selectedId: string): NetworkPerson | undefined {
  if (selectedId !== '') {
    const node = layout.nodes.find((n) => n.person.id === selectedId);
    if (node) return node.person;
    const waiting = layout.unconnected.find((p) => p.id === selectedId);
    if (waiting) return waiting;
  }
  return layout.nodes[0]?.person ?? layout.unconnected[0];
}

// ---- Relationship record ------------------------------------------------

export const STRENGTHS: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'general', label: '一般' },
  { value: 'familiar', label: '熟悉' },
  { value: 'close', label: '紧密' },
];

export function strengthLabel(strength: string): string {
  return STRENGTHS.find((s) => s.value === strength)?.label ?? strength;
}

export const INTRODUCED_SOURCE = '他人介绍';
export const SOURCES: ReadonlyArray<string> = [INTRODUCED_SOURCE, '工作认识', '朋友认识', '活动认识', '其他'];

/** The "认识方式" choices: empty, the offered ones, and the record's own when it is none of these. */
export function sourceOptions(current: string): string[] {
  const options = ['', ...SOURCES];
  if (!options.includes(current)) options.push(current);
  return options;
}

/** A new source; any other than "他人介绍" drops the introducer. */
export function withSource(record: PersonalRelationship, source: string): PersonalRelationship {
  return { ...record, source, introducerId: source === INTRODUCED_SOURCE ? record.introducerId : '' };
}

const RELATIONSHIP_FIELDS = ['personId', 'exists', 'strength', 'source', 'introducerId', 'metOn', 'privateNote'] as const;

export function relationshipChanged(loaded: PersonalRelationship, edited: PersonalRelationship): boolean {
  return RELATIONSHIP_FIELDS.some((key) => loaded[key] !== edited[key]);
}

export const INTRODUCER_LIMIT = 8;

/** Introducer candidates: everyone but the edited contact whose text contains `typed` (case-sensitive). */
export function introducerMatches(people: ReadonlyArray<NetworkPerson>, editedId: string, typed: string): NetworkPerson[] {
  const out: NetworkPerson[] = [];
  for (const p of people) {
    if (out.length === INTRODUCER_LIMIT) break;
    if (p.id === editedId) continue;
    if (`${p.name} ${p.company} ${p.role}`.includes(typed)) out.push(p);
  }
  return out;
}

export const PRIVATE_NOTE_MAX = 500;

/** Characters as Unicode code points (a lone surrogate counts as one). */
export function codePointCount(text: string): number {
  return Array.from(text).length;
}

// ---- Texts --------------------------------------------------------------

/** Company and role joined by " · ", empty parts left out. */
export function companyLine(person: { company: string; role: string }): string {
  return [person.company, person.role].filter((part) => part !== '').join(' · ');
}

export function companyLineOrPending(person: { company: string; role: string }): string {
  return companyLine(person) || '信息待补充';
}

export function initialOf(name: string): string {
  return [...name][0] ?? '';
}

export function ownerText(person: NetworkPerson, currentUserId: string): string {
  return person.ownerId === currentUserId ? '我' : person.ownerName;
}

/** Every distinct label of the workspace's edges, in order of first appearance. */
export function edgeLabels(edges: ReadonlyArray<NetworkEdge> | null): string[] {
  return [...new Set((edges ?? []).map((e) => e.label))];
}

export function countText(scope: NetworkScope, layout: NetworkLayout, members: ReadonlyArray<NetworkMember> | null): string {
  return scope === 'mine'
    ? `我维护 ${layout.ownedCount} 人`
    : `${(members ?? []).length} 位成员 · ${layout.ownedCount} 位人脉`;
}

export function footerCountText(scope: NetworkScope, layout: NetworkLayout): string {
  if (scope === 'mine') return `维护人脉 ${layout.ownedCount} · 关联人脉 ${layout.contextCount}`;
  return `已显示 ${layout.ownedCount} 人${layout.contextCount > 0 ? ` · 关联 ${layout.contextCount} 人` : ''}`;
}

export interface SelectedPath {
  edge: NetworkEdge;
  source: NetworkPerson;
  target: NetworkPerson;
}

/** The first kept edge touching the selected contact, with its two ends. */
export function selectedPath(layout: NetworkLayout, people: ReadonlyArray<NetworkPerson>, selectedId: string): SelectedPath | undefined {
  if (selectedId === '') return undefined;
  const edge = layout.edges.find((e) => e.sourceId === selectedId || e.targetId === selectedId);
  if (!edge) return undefined;
  const source = people.find((p) => p.id === edge.sourceId);
  const target = people.find((p) => p.id === edge.targetId);
  return source && target ? { edge, source, target } : undefined;
}

/** The source of the first introduction edge into the contact, when that person is known. */
export function introducerOf(workspace: NetworkWorkspace, personId: string): NetworkPerson | undefined {
  const edge = (workspace.edges ?? []).find((e) => e.targetId === personId && isIntroduction(e.label));
  return edge ? (workspace.people ?? []).find((p) => p.id === edge.sourceId) : undefined;
}

export interface AccessView {
  protectedDetails: boolean;
  text: string;
  hint: string;
  button: string;
  pending: boolean;
  /** The button opens the full record instead of asking for access. */
  opensRecord: boolean;
}

export function accessView(access: string): AccessView {
  const protectedDetails = access === 'protected' || access === 'pending';
  return {
    protectedDetails,
    text: protectedDetails ? '联系方式受保护' : access === 'granted' ? '已获部分或全部字段授权' : '联系方式可查看',
    hint: protectedDetails ? '查看需经主维护人或管理员授权' : '',
    button: access === 'pending' ? '申请中' : access === 'protected' ? '申请查看' : '查看',
    pending: access === 'pending',
    opensRecord: access === 'available' || access === 'granted',
  };
}

/** A date in the Chinese locale's numeric form, or "尚无联系记录". */
export function lastContactText(value: string | null): string {
  if (!value) return '尚无联系记录';
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? value : date.toLocaleDateString('zh-CN');
}

/** Month and day numbers with two-digit hour and minute, in the Chinese locale. */
export function dueText(followUp: NetworkFollowUp): string {
  const date = new Date(followUp.dueAt);
  if (Number.isNaN(date.getTime())) return followUp.dueAt;
  return date.toLocaleString('zh-CN', { month: 'numeric', day: 'numeric', hour: '2-digit', minute: '2-digit' });
}

/** The person list handed to the create drawers. */
export function pickerCards(people: ReadonlyArray<NetworkPerson> | null): PersonCard[] {
  return (people ?? []).map((p) => ({
    id: p.id,
    name: p.name,
    initial: initialOf(p.name),
    company: p.company,
    role: p.role,
    tags: [],
    relationship: 'normal',
    lastContactDays: undefined,
    source: '',
    tone: 0,
  }));
}

/** Today's local date as YYYY-MM-DD (the latest day a meeting can be on). */
export function todayValue(now: Date = new Date()): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}
