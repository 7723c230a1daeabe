import { describe, expect, it } from 'vitest';
import { currentRoute, initialHistory, navigate, replace, routeFragment, routeFromFragment, step, type History } from './routes';

const now = new Date(2025, 9, 1, 3, 0).getTime(); // before 05:00: the bucket of Sep 30

describe('main window history', () => {
  it('starts on the calendar and remembers the bucket day', () => {
    const h = initialHistory(now);
    expect(currentRoute(h)).toEqual({ name: 'calendar' });
    expect(h.lastCalendar).toEqual({ name: 'calendar', scale: 'day', date: '2025-09-30' });
  });

  it('goes back from settings to the exact calendar day and scale', () => {
    let h: History = initialHistory(now);
    h = replace(h, { name: 'calendar', scale: 'week', date: '2025-09-22' });
    h = navigate(h, { name: 'settings' });
    h = step(h, -1);
    expect(currentRoute(h)).toEqual({ name: 'calendar', scale: 'week', date: '2025-09-22' });
    expect(step(h, -1)).toBe(h);
    expect(currentRoute(step(h, 1))).toEqual({ name: 'settings' });
  });

  it('adds one entry for the same route twice and drops the forward routes', () => {
    let h = navigate(initialHistory(now), { name: 'apps' });
    h = navigate(h, { name: 'apps' });
    expect(h.routes).toHaveLength(2);
    h = navigate(h, { name: 'settings', section: 'general' });
    h = step(step(h, -1), -1);
    h = navigate(h, { name: 'timers' });
    expect(h.routes.map((r) => r.name)).toEqual(['calendar', 'timers']);
  });

  it('sends the sidebar calendar to the remembered route, not to today', () => {
    let h = replace(initialHistory(now), { name: 'calendar', scale: 'month', date: '2025-07-01' });
    h = navigate(h, { name: 'projects' });
    h = navigate(h, { name: 'calendar' });
    expect(currentRoute(h)).toEqual({ name: 'calendar', scale: 'month', date: '2025-07-01' });
  });

  it('tells routes apart field by field', () => {
    let h = navigate(initialHistory(now), { name: 'settings', section: 'ai' });
    h = navigate(h, { name: 'settings', section: 'notifications' });
    expect(h.routes).toHaveLength(3);
  });
});

describe('route in the address fragment', () => {
  it.each([
    { name: 'calendar', scale: 'week', date: '2025-09-22', review: true },
    { name: 'settings', section: 'updates', reveal: 2 },
    { name: 'invoices' },
  ] as const)('comes back from its fragment: %o', (route) => {
    expect(routeFromFragment(routeFragment(route))).toEqual(route);
  });

  it.each([
    ['no fragment', ''],
    ['an empty fragment', '#'],
    ['not JSON', '#%7Bname'],
    ['an unknown screen', '#' + encodeURIComponent('{"name":"admin"}')],
    ['a nested value', '#' + encodeURIComponent('{"name":"calendar","date":{"x":1}}')],
    ['an array', '#' + encodeURIComponent('["calendar"]')],
  ])('is null for %s', (_name, fragment) => {
    expect(routeFromFragment(fragment)).toBeNull();
  });

  it('starts the history on the kept route', () => {
    expect(currentRoute(initialHistory(now, { name: 'timers' }))).toEqual({ name: 'timers' });
  });
});
