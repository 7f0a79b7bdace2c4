// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { NetworkEdge, NetworkPerson, NetworkWorkspace, PersonalRelationship } from '../../bridge/records';
import {
  accessView,
  codePointCount,
  computeConnectors,
  computeNetworkLayout,
  connectorsInView,
  cubicAt,
  cubicSpanInBox,
  drawnConnectors,
  splitCubic,
  tilesInView,
  trimConnector,
  fitZoom,
  footerCountText,
  introducerMatches,
  introducerOf,
  nodesInView,
  relationshipChanged,
  selectedPath,
  shownPerson,
  sourceOptions,
  withSource,
  zoomIn,
  zoomOut,
  type NetworkScope,
} from './networkRules';

const ME = 'u-me';

function person(id: string, ownerId = ME, fields: Partial<NetworkPerson> = {}): NetworkPerson {
  return {
    id,
    name: `人${id}`,
    company: '',
    role: '',
    ownerId,
    ownerName: ownerId === ME ? '林' : `成员${ownerId}`,
    myLastContact: null,
    acquaintances: [],
    access: 'available',
    ...fields,
  };
}

const edge = (sourceId: string, targetId: string, label = '同事'): NetworkEdge => ({
  id: `${sourceId}-${targetId}`,
  sourceId,
  targetId,
  label,
});

function workspace(people: NetworkPerson[], edges: NetworkEdge[], members = [ME, 'u-b', 'u-c']): NetworkWorkspace {
  return {
    currentUser: { id: ME, name: '林' },
    members: members.map((id) => ({ id, name: id })),
    people,
    edges,
    followUps: [],
  };
}

const mine = { scope: 'mine' as NetworkScope, owner: '', label: '' };
const team = { scope: 'team' as NetworkScope, owner: '', label: '' };

describe('computeNetworkLayout', () => {
  it('places linked own contacts, then context contacts, and leaves the unlinked ones off the canvas', () => {
    const ws = workspace(
      [person('a'), person('b'), person('x', 'u-b'), person('c'), person('lonely'), person('d')],
      [edge('a', 'b'), edge('x', 'c', '引荐'), edge('d', 'a')],
    );
    const layout = computeNetworkLayout(ws, mine);
    expect(layout.nodes.map((n) => [n.person.id, n.x, n.y, n.context, n.tone])).toEqual([
      ['a', 44, 146, false, 0],
      ['b', 452, 64, false, 0],
      ['c', 452, 234, false, 0],
      ['d', 452, 404, false, 0],
      ['x', 452, 574, true, 1],
    ]);
    expect(layout.unconnected.map((p) => p.id)).toEqual(['lonely']);
    expect([layout.ownedCount, layout.contextCount]).toEqual([5, 1]);
    expect([layout.width, layout.height]).toEqual([780, 714]);
  });

  it('gives four placed contacts in scope mine a 780 × 544 canvas', () => {
    const ws = workspace([person('a'), person('b'), person('c'), person('d')], [edge('a', 'b'), edge('c', 'd')]);
    const layout = computeNetworkLayout(ws, mine);
    expect(layout.nodes.map((n) => [n.x, n.y])).toEqual([
      [44, 146],
      [452, 64],
      [452, 234],
      [452, 404],
    ]);
    expect([layout.width, layout.height]).toEqual([780, 544]);
    expect(layout.groups).toEqual([]);
  });

  it.each([
    [1, 780],
    [2, 780],
    [3, 858],
    [4, 1144],
  ])('team scope with %i member groups is %i wide', (count, width) => {
    const owners = [ME, 'u-b', 'u-c', 'u-d'].slice(0, count);
    const people = owners.flatMap((o) => [person(`${o}-1`, o), person(`${o}-2`, o)]);
    const ws = workspace(people, owners.map((o) => edge(`${o}-1`, `${o}-2`)), [ME, 'u-b', 'u-c', 'u-d']);
    expect(computeNetworkLayout(ws, team).width).toBe(width);
  });

  it('orders groups by current user, members, then nobody; an unknown owner comes first', () => {
    const ws = workspace(
      [person('c1', 'u-c'), person('n1', '', { ownerName: '' }), person('s1', 'stranger'), person('m1'), person('b1', 'u-b'), person('m2')],
      [edge('c1', 'n1'), edge('s1', 'm1'), edge('b1', 'm2')],
      ['u-c', ME, 'u-b'],
    );
    const layout = computeNetworkLayout(ws, team);
    expect(layout.groups.map((g) => [g.ownerId, g.x, g.tone, g.count])).toEqual([
      ['stranger', 22, 0, 1],
      [ME, 308, 1, 2],
      ['u-c', 594, 2, 1],
      ['u-b', 880, 0, 1],
      ['', 1166, 1, 1],
    ]);
    expect(layout.groups.find((g) => g.ownerId === '')!.name).toBe('待确认');
    expect(layout.nodes.filter((n) => n.person.ownerId === ME).map((n) => [n.person.id, n.x, n.y, n.tone])).toEqual([
      ['m1', 308, 76, 1],
      ['m2', 308, 226, 1],
    ]);
  });

  it('filters by owner in team scope; the other ends become context nodes', () => {
    const ws = workspace([person('a'), person('b', 'u-b'), person('c', 'u-b')], [edge('a', 'b'), edge('b', 'c')]);
    const layout = computeNetworkLayout(ws, { ...team, owner: ME });
    expect(layout.nodes.map((n) => [n.person.id, n.context])).toEqual([
      ['a', false],
      ['b', true],
    ]);
    expect(layout.edges.map((e) => e.id)).toEqual(['a-b']);
  });

  it('keeps only edges of the chosen label; a label no kept edge carries leaves everything unconnected', () => {
    const ws = workspace([person('a'), person('b'), person('c')], [edge('a', 'b', '同事'), edge('b', 'c', '引荐')]);
    expect(computeNetworkLayout(ws, { ...mine, label: '引荐' }).unconnected.map((p) => p.id)).toEqual(['a']);
    const none = computeNetworkLayout(ws, { ...mine, label: '校友' });
    expect(none.nodes).toEqual([]);
    expect(none.unconnected.map((p) => p.id)).toEqual(['a', 'b', 'c']);
    expect(shownPerson(none, 'b')!.id).toBe('b');
    expect(shownPerson(none, 'gone')!.id).toBe('a');
  });

  it('survives a workspace whose lists are null', () => {
    const layout = computeNetworkLayout({ currentUser: { id: ME, name: '' }, members: null, people: null, edges: null, followUps: null }, team);
    expect([layout.nodes, layout.unconnected, layout.width, layout.height]).toEqual([[], [], 780, 430]);
    expect(shownPerson(layout, '')).toBeUndefined();
  });
});

describe('connectors', () => {
  const ws = workspace([person('a'), person('b'), person('c'), person('x', 'u-b')], [
    edge('a', 'b', '引荐'),
    edge('c', 'b'),
    edge('a', 'x'),
    edge('a', 'ghost'),
  ]);
  const layout = computeNetworkLayout(ws, mine);

  it('bends sideways between columns and vertically within one, both directions', () => {
    const [ab, cb, ax] = computeConnectors(layout, 'mine', 'b');
    // a (44,146) → b (452,64): forward, to the right.
    expect(ab!.d).toBe('M 280 196 C 366 196, 366 114, 452 114');
    expect(ab!.label).toEqual({ x: 366, y: 143 });
    expect([ab!.active, ab!.introduction, ab!.context]).toEqual([true, true, false]);
    // c (452,234) → b (452,64): vertical, upwards.
    expect(cb!.d).toBe('M 570 234 C 570 201.5, 570 201.5, 570 169');
    expect(cb!.label).toEqual({ x: 598, y: 189.5 });
    expect(ax!.context).toBe(true);
    expect(ax!.active).toBe(false);
  });

  it('skips an edge whose other end is not placed', () => {
    expect(computeConnectors(layout, 'mine', '').map((c) => c.edge.id)).toEqual(['a-b', 'c-b', 'a-x']);
  });

  it('draws only what meets the visible area', () => {
    const all = computeConnectors(layout, 'mine', '');
    const top = { x: 0, y: 0, width: 780, height: 120 };
    expect(nodesInView(layout.nodes, 'mine', top).map((n) => n.person.id)).toEqual(['b']);
    expect(connectorsInView(all, top).map((c) => c.edge.id)).toEqual(['a-b']);
    const far = { x: 2000, y: 0, width: 100, height: 100 };
    expect([nodesInView(layout.nodes, 'mine', far), connectorsInView(all, far)]).toEqual([[], []]);
  });
});

describe('connectors cut to the view', () => {
  // A star: a (44,146) introduced 60 contacts, placed one under another at x 452.
  const star = computeNetworkLayout(
    workspace(
      [person('a'), ...Array.from({ length: 60 }, (_, i) => person(`p${i}`))],
      Array.from({ length: 60 }, (_, i) => edge('a', `p${i}`, '引荐')).concat(edge('p59', 'p0', '同事')),
    ),
    mine,
  );
  const connectors = computeConnectors(star, 'mine', 'p0');
  const far = connectors.find((c) => c.edge.id === 'a-p59')!;
  const column = connectors.find((c) => c.edge.id === 'p59-p0')!;
  const curve = (c: typeof far) => ({ p0: c.start, p1: c.c1, p2: c.c2, p3: c.end });
  const box = (x: number, y: number, width: number, height: number) => ({ x, y, width, height });

  it('cuts a line within one column exactly, keeping its direction and dash step', () => {
    // p59 (452,10094) → p0 (452,64): upwards from y 10094 to 169 at x 570.
    expect([column.start, column.end]).toEqual([{ x: 570, y: 10094 }, { x: 570, y: 169 }]);
    expect(trimConnector(column, box(0, 0, 780, 20000))).toEqual({ connector: column, d: column.d, dashOffset: 0 });
    expect(trimConnector(column, box(0, 5000, 780, 1000))).toMatchObject({ d: 'M 570 6000 L 570 5000', dashOffset: 4094 });
    expect(trimConnector(column, box(0, 0, 780, 1000))).toMatchObject({ d: 'M 570 1000 L 570 169', dashOffset: 9094 });
    expect(trimConnector(column, box(0, 9000, 780, 5000))).toMatchObject({ d: 'M 570 10094 L 570 9000', dashOffset: 0 });
    expect([trimConnector(column, box(600, 0, 100, 20000)), trimConnector(column, box(0, 10100, 780, 100))]).toEqual([null, null]);
  });

  it.each([
    [0, 1],
    [0, 0.3],
    [0.25, 0.75],
    [0.6, 1],
  ])('splits a curve between %s and %s into a piece lying on it', (t0, t1) => {
    const whole = curve(far);
    const part = splitCubic(whole, t0, t1);
    for (const u of [0, 0.2, 0.5, 0.9, 1]) {
      const a = cubicAt(part, u);
      const b = cubicAt(whole, t0 + u * (t1 - t0));
      expect(a.x).toBeCloseTo(b.x, 6);
      expect(a.y).toBeCloseTo(b.y, 6);
    }
  });

  it('finds where a sideways curve enters and leaves a box', () => {
    // a (280,196) → p59 (452,10144): it passes y 5000–6000 near x 366.
    const whole = curve(far);
    const span = cubicSpanInBox(whole, box(0, 5000, 780, 1000))!;
    expect(cubicAt(whole, span[0]).y).toBeCloseTo(5000, 4);
    expect(cubicAt(whole, span[1]).y).toBeCloseTo(6000, 4);
    // Entering through the left side, leaving through the bottom.
    const side = cubicSpanInBox(whole, box(380, 0, 400, 8000))!;
    expect(cubicAt(whole, side[0]).x).toBeCloseTo(380, 4);
    expect(cubicAt(whole, side[1]).y).toBeCloseTo(8000, 4);
    // Its bounding box meets these boxes; the curve does not.
    expect([cubicSpanInBox(whole, box(280, 5000, 20, 1000)), cubicSpanInBox(whole, box(420, 300, 30, 200))]).toEqual([null, null]);
  });

  it('keeps the dash pattern in step with what was cut off', () => {
    const cut = trimConnector(far, box(0, 5000, 780, 1000))!;
    expect(cut.d).toMatch(/^M 3\d\d\.?\d* 5000 C .*, 3\d\d\.?\d* 6000$/);
    // A monotone curve from y 196 to 5000 is at least 4,804 long and at most 4,804 + its 172 of width.
    expect(cut.dashOffset).toBeGreaterThan(4804);
    expect(cut.dashOffset).toBeLessThan(4804 + 172);
  });

  it('draws what meets the view, and an active connector whose label alone does', () => {
    const view = box(0, 5000, 780, 600);
    const drawn = drawnConnectors(connectors, view);
    // Curves from a to p29 and beyond pass through; the column line p59→p0 too.
    expect(drawn.map((c) => c.connector.edge.id)).toEqual([
      ...Array.from({ length: 31 }, (_, i) => `a-p${i + 29}`),
      'p59-p0',
    ]);
    expect(drawn.every((c) => c.d !== '' && c.d.length < 80)).toBe(true);
    // The active a→p0 connector's label at (366,143) is in this view; its curve passes below.
    const top = drawnConnectors(connectors, box(340, 125, 20, 15));
    expect(top.map((c) => [c.connector.edge.id, c.d])).toEqual([['a-p0', '']]);
  });
});

describe('tiles of the connector picture', () => {
  const tile = (x: number, y: number, width = 960, height = 960) => ({ x, y, width, height });
  it.each([
    ['the top-left corner', { x: -240, y: -240, width: 1300, height: 900 }, [tile(0, 0), tile(960, 0, 184)]],
    ['a band in the middle', { x: 0, y: 1000, width: 900, height: 1000 }, [tile(0, 960), tile(0, 1920)]],
    ['the bottom, cut to the canvas', { x: 0, y: 2500, width: 500, height: 2000 }, [tile(0, 1920), tile(0, 2880, 960, 120)]],
    ['a view ending on a tile border', { x: 960, y: 0, width: 100, height: 960 }, [tile(960, 0, 184)]],
    ['outside the canvas', { x: 0, y: 4000, width: 500, height: 500 }, []],
  ])('%s', (_, view, expected) => {
    // A canvas of 1,144 × 3,000 units.
    expect(tilesInView(view, 1144, 3000, 960, 960)).toEqual(expected);
  });

  it('takes tiles wider than high', () => {
    expect(tilesInView({ x: -240, y: 900, width: 1500, height: 200 }, 1144, 3000, 1440, 960)).toEqual([
      { x: 0, y: 0, width: 1144, height: 960 },
      { x: 0, y: 960, width: 1144, height: 960 },
    ]);
  });
});

describe('zoom', () => {
  it('stops at 1.5 going in and 0.35 going out', () => {
    let z = 1;
    for (let i = 0; i < 10; i += 1) z = zoomIn(z);
    expect(z).toBe(1.5);
    for (let i = 0; i < 20; i += 1) z = zoomOut(z);
    expect(z).toBe(0.35);
    expect(zoomOut(1)).toBe(0.9);
  });

  it.each([
    [2000, 1500, 780, 544, 1],
    [390, 544, 780, 544, 0.5],
    [780, 272, 780, 544, 0.5],
    [100, 100, 1144, 700, 0.35],
  ])('fits a %i × %i viewport over a %i × %i canvas at %f', (vw, vh, cw, ch, zoom) => {
    expect(fitZoom(vw, vh, cw, ch)).toBe(zoom);
  });
});

describe('relationship editor rules', () => {
  const loaded: PersonalRelationship = {
    personId: 'p',
    exists: true,
    strength: 'familiar',
    source: '他人介绍',
    introducerId: 'i',
    metOn: '',
    privateNote: '',
  };

  it('drops the introducer when the source leaves "他人介绍" and does not bring it back', () => {
    const work = withSource(loaded, '工作认识');
    expect(work.introducerId).toBe('');
    expect(withSource(work, '他人介绍').introducerId).toBe('');
    expect(withSource(loaded, '他人介绍').introducerId).toBe('i');
  });

  it('counts as changed only while a field differs from the loaded record', () => {
    const edited = { ...loaded, strength: 'close' };
    expect(relationshipChanged(loaded, edited)).toBe(true);
    expect(relationshipChanged(loaded, { ...edited, strength: 'familiar' })).toBe(false);
  });

  it('offers the record’s own source after the fixed ones', () => {
    expect(sourceOptions('工作认识')).toEqual(['', '他人介绍', '工作认识', '朋友认识', '活动认识', '其他']);
    expect(sourceOptions('展会')).toEqual(['', '他人介绍', '工作认识', '朋友认识', '活动认识', '其他', '展会']);
  });

  it('searches introducers case-sensitively over name, company and role, eight at most, never the edited contact', () => {
    const people = [
      person('self', ME, { name: 'Alpha' }),
      ...Array.from({ length: 10 }, (_, i) => person(`p${i}`, ME, { name: `Alpha${i}`, company: i === 9 ? 'Acme' : '' })),
    ];
    expect(introducerMatches(people, 'self', 'Alpha').map((p) => p.id)).toEqual(['p0', 'p1', 'p2', 'p3', 'p4', 'p5', 'p6', 'p7']);
    expect(introducerMatches(people, 'self', 'alpha')).toEqual([]);
    expect(introducerMatches(people, 'self', 'a9 Acme').map((p) => p.id)).toEqual(['p9']);
    expect(introducerMatches(people, 'self', '')).toHaveLength(8);
  });

  it.each([
    ['', 0],
    ['认识经过', 4],
    ['👋🏽a', 3],
    ['\uD800x', 2],
  ])('counts %j as %i characters', (text, count) => {
    expect(codePointCount(text)).toBe(count);
  });
});

describe('inspector and footer texts', () => {
  it.each([
    ['available', false, '联系方式可查看', '查看', true],
    ['granted', false, '已获部分或全部字段授权', '查看', true],
    ['protected', true, '联系方式受保护', '申请查看', false],
    ['pending', true, '联系方式受保护', '申请中', false],
  ])('access %s', (access, protectedDetails, text, button, opensRecord) => {
    expect(accessView(access)).toMatchObject({ protectedDetails, text, button, opensRecord });
  });

  it('finds the introducer through the first introduction edge into the contact', () => {
    const ws = workspace([person('a'), person('b'), person('c')], [edge('c', 'b', '同事'), edge('a', 'b', '引荐人'), edge('c', 'b', '引荐')]);
    expect(introducerOf(ws, 'b')!.id).toBe('a');
    expect(introducerOf(workspace([person('b')], [edge('gone', 'b', '引荐')]), 'b')).toBeUndefined();
  });

  it('names the selected path and the counts', () => {
    const ws = workspace([person('a'), person('x', 'u-b')], [edge('x', 'a', '校友')]);
    const layout = computeNetworkLayout(ws, team);
    expect(selectedPath(layout, ws.people!, 'a')!.source.id).toBe('x');
    expect(selectedPath(layout, ws.people!, '')).toBeUndefined();
    expect(footerCountText('team', layout)).toBe('已显示 2 人');
    expect(footerCountText('team', computeNetworkLayout(ws, { ...team, owner: ME }))).toBe('已显示 1 人 · 关联 1 人');
    expect(footerCountText('mine', computeNetworkLayout(ws, mine))).toBe('维护人脉 1 · 关联人脉 1');
  });
});
