// The invoices screen: the list, a finalized invoice's page, or the editor
// for drafts and new invoices, chosen by the route.
import { useState } from 'react';
import { useNavigation } from '../main/navigation';
import type { ScreenProps } from '../main/screens';
import { useCatalog } from '../shared/useCatalog';
import { ErrorBanner, PageHeader } from '../shared/controls/basic';
import { InvoiceEditor, type Compose } from './editor/InvoiceEditor';
import { InvoiceList } from './InvoiceList';
import { InvoicePage } from './InvoicePage';
import { InvoiceSettingsDialog } from './InvoiceSettingsDialog';
import { useInvoices } from './useInvoices';
import { Button } from '../shared/controls/Button';

function composeOf(value: unknown): Compose | undefined {
  if (typeof value !== 'string') return undefined;
  try {
    const parsed = JSON.parse(value) as Compose;
    return typeof parsed === 'object' && parsed !== null ? parsed : {};
  } catch {
    return {};
  }
}

/** `compose` travels in the route as JSON text, so that routes stay flat values. */
export const composeRoute = (compose: Compose) => ({ name: 'invoices' as const, compose: JSON.stringify(compose) });

export function InvoicesScreen({ route }: ScreenProps) {
  const nav = useNavigation();
  const catalog = useCatalog();
  const { invoices, error, reload } = useInvoices();
  const [actionError, setActionError] = useState<string | null>(null);
  const [settings, setSettings] = useState(false);
  const invoiceId = typeof route.invoiceId === 'string' ? route.invoiceId : undefined;
  const compose = composeOf(route.compose);
  const found = invoiceId ? invoices?.find((i) => i.id === invoiceId) : undefined;
  const toList = () => nav.navigate({ name: 'invoices' });
  // A new draft's first save moves the route from the composition to the
  // saved invoice; the editor keeps its key, so it stays mounted with what
  // it shows ("Draft saved.", scroll, open sections).
  const [adopted, setAdopted] = useState<{ id: string; key: string } | null>(null);
  const editorKey = invoiceId && adopted?.id === invoiceId ? adopted.key : (invoiceId ?? route.compose?.toString());
  // The list learns of the invoice first, so the route never names one it lacks.
  const showSaved = (id: string) => {
    if (compose && editorKey) setAdopted({ id, key: editorKey });
    void reload().then(() => nav.replace({ name: 'invoices', invoiceId: id }));
  };
  const retry = () => {
    void reload();
    void catalog.reload();
  };

  if (compose || found?.status === 'draft') {
    return (
      <InvoiceEditor
        key={editorKey}
        invoiceId={compose ? undefined : invoiceId}
        compose={compose}
        clients={catalog.clients}
        projects={catalog.projects}
        onSaved={showSaved}
        onFinalized={showSaved}
        onLeft={() => {
          void reload();
          toList();
        }}
      />
    );
  }
  if (found) return <InvoicePage key={found.id} id={found.id} onBack={toList} onChanged={() => void reload()} />;

  const loadError = error ?? catalog.error ?? actionError;
  return (
    <div className="flex h-full min-h-0 flex-col overflow-y-auto">
      <PageHeader title="Invoices" />
      {loadError && (
        <div className="px-6 pb-3">
          <ErrorBanner text={loadError} onRetry={actionError && !error && !catalog.error ? undefined : retry} />
        </div>
      )}
      {invoiceId && invoices !== null ? (
        <div className="flex flex-col items-center gap-3 py-12 text-sm text-fg-soft">
          That invoice no longer exists.
          <Button variant="plain" size="tiny" onClick={toList}>
            Retry
          </Button>
        </div>
      ) : invoiceId ? null : (
        <InvoiceList
          invoices={invoices}
          onOpen={(id) => nav.navigate({ name: 'invoices', invoiceId: id })}
          onNew={() => nav.navigate(composeRoute({}))}
          onSettings={() => setSettings(true)}
          onError={setActionError}
          onChanged={() => void reload()}
        />
      )}
      {settings && <InvoiceSettingsDialog onSaved={() => undefined} onClose={() => setSettings(false)} />}
    </div>
  );
}
