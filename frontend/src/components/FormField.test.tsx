import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { FormField } from './FormField';
import { ToggleGroup } from './ToggleGroup';

describe('FormField', () => {
  it('names its control by the label and links the error to it', () => {
    render(
      <FormField label="姓名" required error="请输入联系人姓名" hint="真实姓名">
        <input />
      </FormField>,
    );
    const field = screen.getByRole('textbox', { name: '姓名' });
    expect(field).toHaveAttribute('aria-invalid', 'true');
    expect(field).toHaveAccessibleDescription('请输入联系人姓名 真实姓名');
  });

  it('without an error the control is not marked invalid', () => {
    render(
      <FormField label="公司">
        <input />
      </FormField>,
    );
    const field = screen.getByRole('textbox', { name: '公司' });
    expect(field).not.toHaveAttribute('aria-invalid');
    expect(field).not.toHaveAttribute('aria-describedby');
  });

  it('names a group of buttons by the label', () => {
    render(
      <FormField label="关系强度" group>
        <ToggleGroup label="" options={[{ value: 'normal', label: '一般关系' }]} value="normal" onSelect={() => undefined} />
      </FormField>,
    );
    expect(screen.getByRole('group', { name: '关系强度' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '一般关系' })).toHaveAttribute('aria-pressed', 'true');
  });
});
