// "Invoice settings": the business details, logo, defaults and the next
// invoice number that new invoices start from.
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { platform } from '../foundation/platform';
import { Picker } from '../shared/controls/Picker';
import { FormDialog } from '../shared/controls/dialogs';
import { clearInvoiceLogo, getInvoiceLogo, getInvoiceProfile, setInvoiceLogo, updateInvoiceProfile } from './api';
import { TextField } from './editor/fields';
import { nextNumberHint, parseNextNumber, TERMS_CHOICES, termsLabel } from './money';
import type { InvoiceProfile } from './types';
import { Button } from '../shared/controls/Button';

export const LOGO_LIMIT_BYTES = 5_242_880;

interface Form {
  name: string;
  address: string;
  email: string;
  phone: string;
  paymentInstructions: string;
  defaultNotes: string;
  defaultTermsDays: number;
  nextNumber: string;
}

const formOf = (p: InvoiceProfile): Form => ({
  name: p.name,
  address: p.address,
  email: p.email ?? '',
  phone: p.phone ?? '',
  paymentInstructions: p.paymentInstructions ?? '',
  defaultNotes: p.defaultNotes ?? '',
  defaultTermsDays: p.defaultTermsDays,
  nextNumber: String(p.nextNumber),
});

function useLogo(hasLogo: boolean | undefined) {
  const [url, setUrl] = useState<string | null>(null);
  const [version, setVersion] = useState(0);
  useEffect(() => {
    if (!hasLogo && version === 0) return;
    let made: string | null = null;
    let live = true;
    getInvoiceLogo().then(
      (bytes) => {
        if (!live) return;
        made = bytes.length > 0 ? URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'image/png' })) : null;
        setUrl(made);
      },
      () => live && setUrl(null),
    );
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [hasLogo, version]);
  return { url, reread: () => setVersion((v) => v + 1) };
}

export function InvoiceSettingsDialog({ onSaved, onClose }: { onSaved: (profile: InvoiceProfile) => void; onClose: () => void }) {
  const [loaded, setLoaded] = useState<InvoiceProfile | null>(null);
  const [form, setForm] = useState<Form | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const logo = useLogo(loaded?.hasLogo);
  const fileRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    getInvoiceProfile().then(
      (p) => {
        setLoaded(p);
        setForm(formOf(p));
      },
      (e: unknown) => setError(errorText(e)),
    );
  }, []);

  const set = (patch: Partial<Form>) => setForm((f) => (f ? { ...f, ...patch } : f));
  const next = form ? parseNextNumber(form.nextNumber) : null;

  const chooseLogo = async (file: File | undefined) => {
    if (!file) return;
    if (file.size > LOGO_LIMIT_BYTES) {
      setError('Logos can be at most 5 MB.');
      return;
    }
    try {
      await setInvoiceLogo(new Uint8Array(await file.arrayBuffer()));
      setError(null);
      logo.reread();
    } catch (e) {
      setError(errorText(e));
    }
  };
  const removeLogo = async () => {
    try {
      await clearInvoiceLogo();
      logo.reread();
    } catch (e) {
      setError(errorText(e));
    }
  };

  const save = async () => {
    if (!form || !loaded || next === null) return;
    setSaving(true);
    try {
      const profile = await updateInvoiceProfile({
        name: form.name,
        address: form.address,
        email: form.email,
        phone: form.phone,
        paymentInstructions: form.paymentInstructions,
        defaultNotes: form.defaultNotes,
        defaultTermsDays: form.defaultTermsDays,
        ...(next !== loaded.nextNumber ? { nextNumber: next } : {}),
      });
      onSaved(profile);
      onClose();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <FormDialog
      title="Invoice settings"
      submitLabel={saving ? 'Saving...' : 'Save'}
      canSubmit={!!form && next !== null && !saving}
      error={error}
      onClose={onClose}
      onSubmit={() => void save()}
    >
      <p className="pb-3 text-sm text-fg-soft">
        Your business details appear under From on every invoice. Issued invoices keep the details they were issued with.
      </p>
      {form && loaded && (
        <div className="flex flex-col gap-3">
          <TextField label="Business name" maxLength={120} value={form.name} onChange={(name) => set({ name })} />
          <TextField label="Address" rows={3} maxLength={500} value={form.address} onChange={(address) => set({ address })} />
          <div className="grid grid-cols-2 gap-3">
            <TextField label="Email" type="email" value={form.email} onChange={(email) => set({ email })} />
            <TextField label="Phone" value={form.phone} onChange={(phone) => set({ phone })} />
          </div>
          <div className="flex flex-col gap-1">
            <span className="text-xs text-fg-muted">Logo</span>
            <div className="flex items-center gap-3">
              <div className="flex h-14 w-40 items-center justify-center overflow-hidden rounded border border-line bg-white">
                {logo.url ? (
                  <img src={logo.url} alt="Logo" className="max-h-full max-w-full object-contain" />
                ) : (
                  <span className="text-xs text-neutral-500">No logo</span>
                )}
              </div>
              <Button variant="plain" onClick={() => fileRef.current?.click()}>
                {logo.url ? 'Replace logo' : 'Choose logo'}
              </Button>
              {logo.url && (
                <Button variant="plain" onClick={() => void removeLogo()}>
                  Remove
                </Button>
              )}
              <input
                ref={fileRef}
                type="file"
                accept="image/png,image/jpeg,.png,.jpg,.jpeg"
                className="hidden"
                onChange={(e) => void chooseLogo(e.target.files?.[0])}
              />
            </div>
            <div className="text-xs text-fg-faint">PNG or JPEG. It is resized and stored on {platform.computer}.</div>
          </div>
          <TextField
            label="Default payment instructions"
            rows={3}
            maxLength={2000}
            hint="Printed at the bottom of new invoices, for example bank or Zelle details."
            value={form.paymentInstructions}
            onChange={(paymentInstructions) => set({ paymentInstructions })}
          />
          <TextField
            label="Default notes"
            rows={2}
            maxLength={2000}
            value={form.defaultNotes}
            onChange={(defaultNotes) => set({ defaultNotes })}
          />
          <div className="grid grid-cols-2 gap-3">
            <div className="flex flex-col gap-1">
              <span className="text-xs text-fg-muted">Default payment terms</span>
              <Picker<number>
                ariaLabel="Default payment terms"
                value={form.defaultTermsDays}
                options={TERMS_CHOICES.map((d) => ({ label: termsLabel(d), value: d }))}
                onChange={(defaultTermsDays) => set({ defaultTermsDays })}
              />
            </div>
            <TextField
              label={`Next invoice number (${loaded.numberYear})`}
              value={form.nextNumber}
              hint={nextNumberHint(loaded.numberYear, form.nextNumber)}
              onChange={(v) => set({ nextNumber: v.replace(/\D/g, '') })}
            />
          </div>
        </div>
      )}
    </FormDialog>
  );
}
