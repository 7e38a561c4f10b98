// Finding links and phone numbers in task texts.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  find_links, find_phone_numbers, link_label, phone_pieces, phone_source, to_e164, voice_call_url,
} from '../../../web/src/lib/links.js';

test('find_links strips trailing punctuation, skips repeats and stops at 12', () => {
  assert.deepEqual(find_links('See (https://example.org/a). and https://example.org/a, again'), ['https://example.org/a']);
  assert.deepEqual(find_links('Mail MAILTO:me@example.org; or tel:+12025550143!'), ['MAILTO:me@example.org', 'tel:+12025550143']);
  assert.deepEqual(find_links('no xhttps://example.org or ftp://x'), []);
  assert.deepEqual(find_links('"https://a.example/q?x=1"<b>'), ['https://a.example/q?x=1']);
  const many = Array.from({ length: 13 }, (_, i) => `https://example.org/${i}`).join(' ');
  assert.equal(find_links(many).length, 12);
  assert.equal(find_links(many).at(-1), 'https://example.org/11');
});

test('link_label drops the scheme and "www." and cuts long ones', () => {
  const forty = 'a'.repeat(40);
  for (const [link, want] of [
    ['https://www.example.org/x', 'example.org/x'],
    ['HTTP://WWW.Example.org', 'Example.org'],
    ['mailto:someone', 'someone'],
    ['tel:+12025550143', '+12025550143'],
    [`https://${forty}`, forty],
    [`https://${forty}b`, `${'a'.repeat(38)}...`],
  ]) {
    assert.equal(link_label(link), want, link);
  }
});

test('phone numbers: the North American and international forms', () => {
  for (const [text, want] of [
    ['(202) 555-0143', '+12025550143'],
    ['202.555.0143', '+12025550143'],
    ['1-202-555-0143', '+12025550143'],
    ['+1 202 555 0143', '+12025550143'],
    ['call 2025550143 now', '+12025550143'],
    ['+44 20 7946 0958', '+442079460958'],
    ['+49 30 1234', '+49301234'],
    ['+49 30 123', null],
    ['555-123-4567', null],
    ['id=2025550143', null],
    ['2025550143x', null],
    ['v2025550143', null],
    ['2025550143-1', null],
  ]) {
    const found = find_phone_numbers(text);
    assert.equal(found[0]?.e164 ?? null, want, text);
  }
});

test('one record per number; every occurrence becomes a link in a text', () => {
  const text = '(202) 555-0143, 202.555.0143, 1-202-555-0143 or +1 202 555 0143';
  assert.deepEqual(find_phone_numbers(text), [{ text: '(202) 555-0143', e164: '+12025550143' }]);
  const pieces = phone_pieces(text);
  assert.equal(pieces.filter((p) => p.no).length, 4);
  assert.equal(pieces.map((p) => p.text ?? p.no.text).join(''), text);
  assert.deepEqual(phone_pieces('no number'), [{ text: 'no number' }]);
});

test('to_e164 needs 8 digits after "+", else 10 or 11 beginning with 1', () => {
  assert.equal(to_e164('+4930123'), null);
  assert.equal(to_e164(' +49301234'), '+49301234');
  assert.equal(to_e164('12025550143'), '+12025550143');
  assert.equal(to_e164('22025550143'), null);
});

test('the calling service gets the digits; the editor looks in every text of the task', () => {
  assert.equal(voice_call_url('+12025550143'), 'https://voice.google.com/u/0/calls?a=nc,%2B12025550143');
  assert.equal(phone_source('T', 'N', ['s1'], ['tel:+123', 'TEL:456']), 'T\nN\ns1\n+123\n456');
});
