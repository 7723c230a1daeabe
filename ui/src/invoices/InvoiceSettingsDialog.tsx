// "Invoice settings": the business details, logo, defaults and the next
// invoice number that new invoices start from.
import { Picker } from '../shared/controls/Picker';
import { FormDialog } from '../shared/controls/dialogs';
import { TextField } from './editor/fields';
import { LogoField } from './LogoField';
import { nextNumberHint, TERMS_CHOICES, termsLabel } from './money';
import type { InvoiceProfile } from './types';
import { useInvoiceSettings } from './useInvoiceSettings';

export function InvoiceSettingsDialog({ onSaved, onClose }: { onSaved: (profile: InvoiceProfile) => void; onClose: () => void }) {
  const { loaded, form, error, saving, logo, set, next, chooseLogo, removeLogo, save } = useInvoiceSettings(onSaved, onClose);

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
          <LogoField url={logo.url} onChoose={(file) => void chooseLogo(file)} onRemove={() => void removeLogo()} />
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
