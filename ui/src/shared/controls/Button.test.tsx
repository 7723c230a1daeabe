import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { Button, buttonClass, type ButtonSize, type ButtonVariant } from './Button';
import { inputClass, TextInput } from './inputs';

describe('button', () => {
  it.each([
    ['primary', 'md', ['bg-accent', 'text-accent-fg', 'px-3', 'py-1.5', 'text-sm']],
    ['plain', 'xs', ['border-line-strong', 'px-2.5', 'py-1', 'text-xs']],
    ['ghost', 'icon', ['text-fg-soft', 'p-1']],
    ['danger', 'tiny', ['text-danger', 'border-danger/50', 'px-2', 'py-0.5']],
    ['remove', 'bare', ['hover:text-danger']],
    // A link is text in a sentence: it never gets a box's padding.
    ['link', 'sm', ['text-accent-text', 'text-sm']],
  ] as [ButtonVariant, ButtonSize, string[]][])('%s %s has its look and the accent focus ring', (variant, size, expected) => {
    const classes = buttonClass(variant, size).split(' ');
    expect(classes).toEqual(expect.arrayContaining([...expected, 'focus-visible:outline-accent-text']));
    if (variant === 'link') expect(classes.some((c) => /^p[xy]?-/.test(c))).toBe(false);
  });

  it('passes its attributes through and is a plain button, never a submit', () => {
    const submit = vi.fn((e: Event) => e.preventDefault());
    render(
      <form onSubmit={(e) => submit(e.nativeEvent)}>
        <Button variant="primary" aria-label="Save invoice" aria-pressed data-testid="b" className="ml-auto">
          Save
        </Button>
      </form>,
    );
    const button = screen.getByRole('button', { name: 'Save invoice' });
    expect(button).toHaveAttribute('type', 'button');
    expect(button).toHaveAttribute('aria-pressed', 'true');
    expect(button).toHaveClass('ml-auto', 'bg-accent');
    fireEvent.click(button);
    expect(submit).not.toHaveBeenCalled();
  });

  it('does not fire while disabled', () => {
    const onClick = vi.fn();
    render(
      <Button disabled onClick={onClick}>
        Delete
      </Button>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(onClick).not.toHaveBeenCalled();
  });
});

describe('text input', () => {
  it('turns red and says so when its value is refused', () => {
    render(<TextInput aria-label="Rate" invalid value="x" onChange={() => {}} />);
    const field = screen.getByRole('textbox', { name: 'Rate' });
    expect(field).toHaveAttribute('aria-invalid', 'true');
    expect(field).toHaveClass('border-danger');
    expect(field).not.toHaveClass('border-line-strong');
  });

  it.each([
    ['field', false, ['px-2.5', 'py-1.5', 'border-line-strong', 'focus:border-accent-text']],
    ['compact', false, ['px-2', 'py-1']],
    ['field', true, ['border-danger', 'focus:border-danger']],
  ] as const)('%s (refused: %s) has its box', (variant, invalid, expected) => {
    expect(inputClass(variant, invalid).split(' ')).toEqual(expect.arrayContaining([...expected]));
  });
});
