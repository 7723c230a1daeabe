// The questions the editor asks before finalizing, deleting or leaving.
import { ConfirmDialog } from '../../shared/controls/dialogs';
import { centsText } from '../money';
import type { Invoice } from '../types';
import type { DraftEditor } from './useDraftEditor';

export function EditorDialogs({ editor, quote }: { editor: DraftEditor; quote: Invoice | null }) {
  const close = () => editor.setAsk(null);
  switch (editor.ask) {
    case 'finalize':
      return (
        <ConfirmDialog
          tone="default"
          title="Finalize this invoice?"
          text={`It gets the next invoice number and is locked${quote ? ` at ${centsText(quote.totalCents)}` : ''}. A finalized invoice can be marked paid or voided, but not edited.`}
          confirmLabel="Finalize"
          onCancel={close}
          onConfirm={() => {
            close();
            void editor.finalize();
          }}
        />
      );
    case 'delete':
      return (
        <ConfirmDialog
          title="Delete this draft?"
          text="The draft is removed and its tracked time is released so it can be invoiced again."
          confirmLabel="Delete draft"
          onCancel={close}
          onConfirm={() => {
            close();
            void editor.deleteDraft();
          }}
        />
      );
    case 'leave':
      return (
        <ConfirmDialog
          title="Discard changes?"
          text="Your unsaved edits to this invoice will be lost."
          confirmLabel="Discard"
          onCancel={editor.stay}
          onConfirm={editor.discard}
        />
      );
    default:
      return null;
  }
}
