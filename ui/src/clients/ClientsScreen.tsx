// The clients screen: the list with roll-ups, or one client's page, by route.
import { useMemo, useState } from 'react';
import { useNavigation } from '../main/navigation';
import type { ScreenProps } from '../main/screens';
import { ErrorBanner, PageHeader } from '../shared/controls/basic';
import { useCatalog } from '../shared/useCatalog';
import { ClientForm } from './ClientForm';
import { ClientList, type ClientTab } from './ClientList';
import { ClientPage } from './ClientPage';
import { isRange, rollUp, type RangeValue } from './model';
import { useClientData } from './useClientData';
import { Button } from '../shared/controls/Button';

export function ClientsScreen({ route }: ScreenProps) {
  const nav = useNavigation();
  const catalog = useCatalog();
  const tab: ClientTab = route.tab === 'archived' ? 'archived' : 'active';
  const range: RangeValue = isRange(route.range) ? route.range : 'month';
  const clientId = typeof route.clientId === 'string' ? route.clientId : undefined;
  const data = useClientData(range);
  const [search, setSearch] = useState('');
  const [creating, setCreating] = useState(false);

  const rows = useMemo(
    () => catalog.clients.map((client) => ({ client, rollup: rollUp(client, catalog.projects, data.stats, data.invoices) })),
    [catalog.clients, catalog.projects, data.stats, data.invoices],
  );
  const reload = () => {
    void catalog.reload();
    void data.reload();
  };
  const error = catalog.error ?? data.error;
  const base = { name: 'clients' as const, tab, range };
  const shown = clientId ? rows.find((r) => r.client.id === clientId) : undefined;

  return (
    <div className="flex h-full min-h-0 flex-col overflow-y-auto">
      <PageHeader
        title="Clients"
        crumb={shown?.client.name}
        actions={
          !shown && (
            <Button variant="primary" onClick={() => setCreating(true)}>
              + New client
            </Button>
          )
        }
      />
      {error && (
        <div className="px-6 pt-2">
          <ErrorBanner text={error} onRetry={reload} />
        </div>
      )}
      {shown ? (
        <ClientPage
          client={shown.client}
          rollup={shown.rollup}
          clients={catalog.clients}
          projects={catalog.projects}
          stats={data.stats}
          invoices={data.invoices}
          range={range}
          onBack={() => nav.navigate(base)}
          onChanged={reload}
        />
      ) : (
        <ClientList
          rows={rows}
          tab={tab}
          range={range}
          search={search}
          onSearch={setSearch}
          onTab={(t) => nav.replace({ ...base, tab: t })}
          onRange={(r) => nav.replace({ ...base, range: r })}
          onOpen={(id) => nav.navigate({ ...base, clientId: id })}
          onNew={() => setCreating(true)}
        />
      )}
      {creating && <ClientForm client={null} onDone={reload} onClose={() => setCreating(false)} />}
    </div>
  );
}
