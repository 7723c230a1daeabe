// The state of "Invoice settings": the profile as loaded, the form over it,
// the logo (read back after each change) and saving. A number that was not
// changed is not sent, so saving never moves the numbering by itself.
import { useEffect, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { clearInvoiceLogo, getInvoiceLogo, getInvoiceProfile, setInvoiceLogo, updateInvoiceProfile } from './api';
import { parseNextNumber } from './money';
import type { InvoiceProfile } from './types';

export const LOGO_LIMIT_BYTES = 5_242_880;

export interface Form {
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

export function useInvoiceSettings(onSaved: (profile: InvoiceProfile) => void, onClose: () => void) {
  const [loaded, setLoaded] = useState<InvoiceProfile | null>(null);
  const [form, setForm] = useState<Form | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const logo = useLogo(loaded?.hasLogo);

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

  return { loaded, form, error, saving, logo, set, next, chooseLogo, removeLogo, save };
}
