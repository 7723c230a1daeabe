// The draft's form: client, bill-to, from, details, line items, payment and notes.
import type { Client } from '../../foundation/types';
import { clientChoices } from '../../clients/model';
import { Button } from '../../shared/controls/Button';
import { inputClass } from '../../shared/controls/inputs';
import { Picker } from '../../shared/controls/Picker';
import { centsText, dueDateKey, screenDateText, TERMS_CHOICES, termsLabel } from '../money';
import type { BillableEntry } from '../types';
import { fromBlockOf, fromDiffers, leftForNextText, typedLine } from './draft';
import { TextField } from './fields';
import { LineItems } from './LineItems';
import { Section } from './Section';
import type { DraftEditor } from './useDraftEditor';
import { UNFINISHED_LINES, type LivePreview } from './useLivePreview';

export function EditorForm({
  editor,
  clients,
  preview,
  ready,
  onPickTracked,
  onEditSettings,
}: {
  editor: DraftEditor;
  clients: Client[];
  preview: LivePreview;
  ready: BillableEntry[];
  onPickTracked: () => void;
  onEditSettings: () => void;
}) {
  const { state, profile, edit } = editor;
  const choices = clientChoices(clients, state.clientId);
  const client = clients.find((c) => c.id === state.clientId);
  const fromBlank = state.fromName.trim() === '' || state.fromAddress.trim() === '';
  return (
    <div className="flex flex-col gap-3">
      <Section title="Client" summary={client?.name ?? ''} initiallyOpen>
        {choices.length === 0 ? (
          <p className="text-sm text-fg-soft">Add a client on the Clients page first.</p>
        ) : (
          <div className="flex flex-col gap-1">
            <span className="text-xs text-fg-muted">Client</span>
            <Picker<string>
              ariaLabel="Client"
              placeholder="Select a client"
              value={state.clientId}
              options={choices.map((c) => ({ label: c.name, value: c.id }))}
              onChange={editor.chooseClient}
            />
          </div>
        )}
      </Section>
      <Section title="Bill to" summary={state.billToName || 'Not set'} initiallyOpen={false}>
        <TextField label="Name" maxLength={120} value={state.billToName} onChange={(billToName) => edit({ billToName })} />
        <TextField
          label="Address"
          rows={3}
          maxLength={500}
          value={state.billToAddress}
          onChange={(billToAddress) => edit({ billToAddress })}
        />
        <TextField label="Email" type="email" value={state.billToEmail} onChange={(billToEmail) => edit({ billToEmail })} />
      </Section>
      <Section title="From" summary={state.fromName || 'Add your business details'} initiallyOpen={fromBlank}>
        <TextField label="Name" maxLength={120} value={state.fromName} onChange={(fromName) => edit({ fromName })} />
        <TextField label="Address" rows={3} maxLength={500} value={state.fromAddress} onChange={(fromAddress) => edit({ fromAddress })} />
        <div className="grid grid-cols-2 gap-3">
          <TextField label="Email" maxLength={120} value={state.fromEmail} onChange={(fromEmail) => edit({ fromEmail })} />
          <TextField label="Phone" maxLength={120} value={state.fromPhone} onChange={(fromPhone) => edit({ fromPhone })} />
        </div>
        <p className="text-xs text-fg-faint">Filled in from Invoice settings. Changes here apply to this invoice only.</p>
        <div className="flex gap-2">
          {fromDiffers(state, profile) && (
            <Button variant="plain" onClick={() => edit(fromBlockOf(profile))}>
              Reset to settings
            </Button>
          )}
          <Button variant="plain" onClick={onEditSettings}>
            Edit invoice settings
          </Button>
        </div>
      </Section>
      <Section title="Invoice details" summary={`Issued ${screenDateText(state.issueDate)}`} initiallyOpen>
        <div className="grid grid-cols-2 gap-3">
          <label className="flex flex-col gap-1 text-xs text-fg-muted">
            Issue date
            <input
              type="date"
              className={inputClass('field', false, 'w-full')}
              value={state.issueDate}
              onChange={(e) => e.target.value && edit({ issueDate: e.target.value })}
            />
          </label>
          <div className="flex flex-col gap-1">
            <span className="text-xs text-fg-muted">Due date</span>
            <Picker<number>
              ariaLabel="Payment terms"
              value={state.termsDays}
              options={TERMS_CHOICES.map((d) => ({ label: termsLabel(d), value: d }))}
              onChange={(termsDays) => edit({ termsDays })}
            />
            <span className="text-xs text-fg-faint">Due {screenDateText(dueDateKey(state.issueDate, state.termsDays))}</span>
          </div>
        </div>
        <TextField
          label="Subject"
          maxLength={200}
          placeholder="Optional, e.g. Website redesign"
          value={state.subject}
          onChange={(subject) => edit({ subject })}
        />
      </Section>
      <Section
        title={`Line items (${state.lines.length})`}
        summary={preview.quote ? centsText(preview.quote.totalCents) : ''}
        initiallyOpen
      >
        <LineItems
          lines={state.lines}
          quote={preview.quote}
          ready={ready}
          hasClient={!!state.clientId}
          refusal={preview.problem !== UNFINISHED_LINES ? preview.problem : null}
          onChange={(lines) => edit({ lines })}
          onAddReady={() => editor.addTracked(ready)}
          onAddTracked={onPickTracked}
          onAddTyped={(kind) => edit({ lines: [...state.lines, typedLine(kind)] })}
        />
        {editor.leftOver > 0 && (
          <p role="status" className="pt-2 text-xs text-fg-soft">
            {leftForNextText(editor.leftOver)}
          </p>
        )}
      </Section>
      <Section title="Payment and notes" summary={state.paymentInstructions || state.notes || 'None'} initiallyOpen={false}>
        <TextField
          label="Payment instructions"
          rows={3}
          maxLength={2000}
          value={state.paymentInstructions}
          onChange={(paymentInstructions) => edit({ paymentInstructions })}
        />
        <TextField label="Notes" rows={3} maxLength={2000} value={state.notes} onChange={(notes) => edit({ notes })} />
      </Section>
    </div>
  );
}
