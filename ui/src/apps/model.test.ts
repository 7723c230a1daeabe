import { describe, expect, it } from 'vitest';
import type { Segment, TrackedApp } from '../foundation/types';
import { makeApp } from '../test/fixtures';
import {
  appForName,
  appsAt,
  dayHourSpan,
  dayItems,
  filterApps,
  playheadAfterKey,
  restingPlayhead,
  type StatusFilter,
  type TypeFilter,
} from './model';

const app = (id: string, kind: string, displayName: string, identifier: string, excluded = false): TrackedApp =>
  makeApp({ id, kind, identifier, displayName, excluded });

const APPS = [
  app('1', 'app', 'Text Editor', 'org.gnome.TextEditor'),
  app('2', 'site', 'github.com', 'github.com'),
  app('3', 'app', 'Password Safe', 'org.keepass.Safe', true),
];

describe('filterApps', () => {
  it.each<[string, TypeFilter, StatusFilter, string, string[]]>([
    ['everything', 'all', 'all', '', ['1', '2', '3']],
    ['apps only', 'app', 'all', '', ['1', '3']],
    ['sites only', 'site', 'all', '', ['2']],
    ['tracked only', 'all', 'active', '', ['1', '2']],
    ['excluded only', 'all', 'excluded', '', ['3']],
    ['capital search text', 'all', 'all', 'TEXT', ['1']],
    ['search inside the identifier', 'all', 'all', 'keepass', ['3']],
    ['blank search', 'all', 'all', '   ', ['1', '2', '3']],
    ['search with status', 'all', 'active', 'o', ['1', '2']],
    ['no match', 'site', 'excluded', '', []],
  ])('%s', (_, type, status, search, ids) => {
    expect(filterApps(APPS, type, status, search).map((a) => a.id)).toEqual(ids);
  });
});

const day = new Date(2026, 2, 10).getTime();
const at = (h: number, m = 0) => day + h * 3_600_000 + m * 60_000;
const seg = (app: string, kind: string, start: number, end: number | null): Segment => ({
  id: start,
  app,
  title: '',
  kind,
  label: null,
  startedAt: start,
  endedAt: end,
  reviewed: false,
  appId: null,
  bundleId: null,
  url: null,
  domain: null,
  entryId: null,
});

describe('day timeline', () => {
  const dayEnd = at(24);
  const later = at(24 * 5);

  it.each([
    ['activity from 06:10 to 22:30', [seg('Editor', 'activity', at(6, 10), at(22, 30))], later, { first: 6, last: 23 }],
    ['activity from 09:00 to 17:00', [seg('Editor', 'activity', at(9), at(17))], later, { first: 8, last: 20 }],
    [
      'breaks and idle never widen the day',
      [seg('Editor', 'activity', at(9), at(10)), seg('Idle', 'break', at(5), at(23, 30))],
      later,
      { first: 8, last: 20 },
    ],
    ['now early in the morning of today', [], at(4, 30), { first: 4, last: 20 }],
    ['a segment from the evening before', [seg('Editor', 'activity', at(-2), at(1, 15))], later, { first: 0, last: 20 }],
  ])('%s', (_, segments, now, span) => {
    expect(dayHourSpan(dayItems(segments, day, dayEnd, now), day, 24, now)).toEqual(span);
  });

  it('drops breaks, clips to the day and ends an open segment at now', () => {
    const items = dayItems(
      [
        seg('Editor', 'activity', at(-1), at(2)),
        seg('Idle', 'break', at(3), at(4)),
        seg('Lunch', 'break', at(12), at(13)),
        seg('Terminal', 'focus', at(23), null),
        seg('Later', 'activity', at(25), at(26)),
      ],
      day,
      dayEnd,
      at(30),
    );
    expect(items.map((i) => [i.app, i.start, i.end])).toEqual([
      ['Editor', day, at(2)],
      ['Terminal', at(23), dayEnd],
    ]);
  });
});

describe('timeline rows and playhead', () => {
  const browserSeg = (domain: string | null, bundleId: string | null, appId: string | null = null) => ({
    ...seg('Browser', 'activity', at(9), at(10)),
    domain,
    bundleId,
    appId,
  });
  const apps = [
    app('b', 'app', 'Browser', 'org.mozilla.firefox'),
    app('g', 'site', 'GitHub', 'github.com'),
    app('x', 'app', 'Other', 'Browser'),
  ];

  it.each([
    ['the app id first', browserSeg('github.com', 'org.mozilla.firefox', 'x'), 'x'],
    ['a site domain before the bundle id', browserSeg('github.com', 'org.mozilla.firefox'), 'g'],
    ['the bundle id', browserSeg(null, 'org.mozilla.firefox'), 'b'],
    ['the name when nothing points anywhere', browserSeg('unknown.org', null), 'b'],
  ])("finds a row's app by %s", (_, s, id) => {
    expect(appForName('Browser', dayItems([s], day, at(24), at(30)), apps)?.id).toBe(id);
  });

  it.each([
    ['ArrowLeft', at(10), at(9, 55)],
    ['ArrowRight', at(10), at(10, 5)],
    ['ArrowLeft', at(8, 2), at(8)],
    ['ArrowRight', at(19, 58), at(20)],
    ['Home', at(10), at(8)],
    ['End', at(10), at(20)],
    ['a', at(10), null],
  ])('%s from %i', (key, from, to) => {
    expect(playheadAfterKey(key, from, at(8), at(20))).toBe(to);
  });

  const items = dayItems([seg('Editor', 'activity', at(9), at(11)), seg('Terminal', 'activity', at(10), at(12))], day, at(24), at(30));
  it.each([
    ['now, on its own day', at(14), at(14)],
    ['now, kept inside the window', at(22), at(20)],
    ["the last activity's end on a past day", at(30), at(12) - 1],
  ])('rests at %s', (_, now, expected) => {
    expect(restingPlayhead(items, at(8), at(20), now, day, at(24))).toBe(expected);
  });

  it('rests at the window start on a past day without activity', () => {
    expect(restingPlayhead([], at(8), at(20), at(30), day, at(24))).toBe(at(8));
  });

  it.each([
    [at(8), []],
    [at(9), ['Editor']],
    [at(10, 30), ['Editor', 'Terminal']],
    [at(11), ['Editor', 'Terminal']],
    [at(12), ['Terminal']],
  ])('under %i: %j', (t, apps) => {
    expect(appsAt(items, t)).toEqual(apps);
  });
});
