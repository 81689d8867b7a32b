// Lookups over the in-memory document, so that a lookup by id, a conversation's messages or a
// search does not scan every message. Kept in memory only, never stored. Each index follows the
// list it covers: appended records are added on the next lookup, and a list that was replaced or
// got shorter is indexed again, so an operation that only pushes needs to do nothing; one that
// removes from a list in place and appends before the next lookup calls `forgetMessages`, one
// that changes a message's body in place calls `bodyChanged`.
import type { Conversation, Id, Message, Thread } from "../core/records";
import type { LocalDocument } from "./persistence";

interface ListIndex<T> {
  list: readonly T[];
  length: number;
}

interface MessageIndex extends ListIndex<Message> {
  byId: Map<Id, Message>;
  byConversation: Map<Id, Message[]>;
  /** Conversations with a message older than one posted before it (rare: an imported document). */
  outOfOrder: Set<Id>;
  /** Each message's lowered body, by position in the list; made from the first search on. */
  lowered: string[];
  words: WordIndex;
}

const SEPARATOR = "\u0000";

/**
 * Whether a UTF-16 unit of a lowered text belongs to a word: ASCII letters, digits and "_", and
 * every unit beyond ASCII (so a letter is never split, whatever its script; a query and a body
 * are cut by the same rule, unit by unit, which is all that finding a piece of text needs).
 */
function inWord(unit: number): boolean {
  return (unit >= 97 && unit <= 122) || (unit >= 48 && unit <= 57) || unit === 95 || unit >= 128;
}

/** Calls `each` with every word of `text` and where it starts. */
function forEachWord(text: string, each: (word: string, start: number) => void): void {
  forEachWordSpan(text, (start, end) => each(text.slice(start, end), start));
}

/** Calls `each` with where every word of `text` starts and ends, without cutting it out. */
function forEachWordSpan(text: string, each: (start: number, end: number) => void): void {
  let start = -1;
  for (let i = 0; i <= text.length; i++) {
    const word = i < text.length && inWord(text.charCodeAt(i));
    if (word && start < 0) start = i;
    else if (!word && start >= 0) {
      each(start, i);
      start = -1;
    }
  }
}

/** A hash of `text` from `start` to `end` (FNV-1a over UTF-16 units). */
function hashOf(text: string, start: number, end: number): number {
  let hash = 0x811c9dc5;
  for (let i = start; i < end; i++) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193);
  return hash >>> 0;
}

function sameText(word: string, text: string, start: number, end: number): boolean {
  if (word.length !== end - start) return false;
  for (let i = 0; i < word.length; i++) {
    if (word.charCodeAt(i) !== text.charCodeAt(start + i)) return false;
  }
  return true;
}

/**
 * The positions holding one word, in ascending order: a single position as the number itself
 * (most words of a long chat are in one message), NONE when no message holds it any more, more
 * in a growing buffer whose first entry is how many follow.
 */
type Postings = number | Int32Array;

const NONE_HOLDS = -1;
const NO_POSITIONS = new Int32Array(0);

function positionsOf(postings: Postings | undefined): ArrayLike<number> {
  if (postings === undefined || postings === NONE_HOLDS) return NO_POSITIONS;
  if (typeof postings === "number") return [postings];
  return postings.subarray(1, 1 + (postings[0] as number));
}

/** `postings` with `position` added in its place (unchanged when it is already there). */
function withPosition(postings: Postings | undefined, position: number): Postings {
  if (postings === undefined || postings === NONE_HOLDS) return position;
  if (typeof postings === "number") {
    if (postings === position) return postings;
    const list = new Int32Array(4);
    list[0] = 2;
    list[1] = Math.min(postings, position);
    list[2] = Math.max(postings, position);
    return list;
  }
  const count = postings[0] as number;
  let list = postings;
  if (count + 1 >= list.length) {
    list = new Int32Array(list.length * 2);
    list.set(postings);
  }
  // Nearly always at the end: bodies are indexed in order, and only an edited one goes earlier.
  let at = count + 1;
  while (at > 1 && (list[at - 1] as number) >= position) at--;
  if (at <= count && list[at] === position) return list;
  list.copyWithin(at + 1, at, count + 1);
  list[at] = position;
  list[0] = count + 1;
  return list;
}

/** `postings` without `position`. */
function withoutPosition(postings: Postings, position: number): Postings {
  if (typeof postings === "number") return postings === position ? NONE_HOLDS : postings;
  const count = postings[0] as number;
  const at = 1 + firstAtOrAfter(postings.subarray(1, 1 + count), position);
  if (at > count || postings[at] !== position) return postings;
  postings.copyWithin(at, at + 1, count + 1);
  postings[0] = count - 1;
  return postings;
}

/**
 * The words of the lowered bodies: every distinct word once, numbered in the order first seen,
 * with the positions of the messages holding it; and, made when a search needs it, every word
 * joined by SEPARATOR, to find the words that contain a piece of one. It covers the first
 * `covered` positions and catches up on the rest a slice at a time, so that neither the load nor
 * a change waits for all of it. A long chat repeats the same words over and over, so a body's
 * words are looked up where they stand in it: only a word not seen before is copied out.
 */
class WordIndex {
  private readonly words: string[] = [];
  private readonly postings: Postings[] = [];
  /** Open addressing by hash: a word's number + 1, or 0 for a free slot; at most half full. */
  private slots = new Int32Array(1024);
  /** The joined words and where each starts, for the first `vocabularyCount` words. */
  private vocabulary = "";
  private vocabularyStarts = new Int32Array(0);
  private vocabularyCount = 0;
  covered = 0;

  /** Indexes the bodies after the covered ones, up to position `until` (exclusive). */
  catchUp(lowered: readonly string[], until: number): void {
    const end = Math.min(until, lowered.length);
    for (let i = this.covered; i < end; i++) this.add(i, lowered[i] as string);
    this.covered = Math.max(this.covered, end);
  }

  /** Adds a covered position's words: one caught up on, or an edited body. */
  add(position: number, lowered: string): void {
    forEachWordSpan(lowered, (start, end) => {
      const word = this.numberOf(lowered, start, end, true);
      this.postings[word] = withPosition(this.postings[word], position);
    });
  }

  remove(position: number, lowered: string): void {
    forEachWordSpan(lowered, (start, end) => {
      const word = this.numberOf(lowered, start, end, false);
      if (word >= 0)
        this.postings[word] = withoutPosition(this.postings[word] as Postings, position);
    });
  }

  /** The positions holding this very word. */
  exactly(word: string): ArrayLike<number> {
    const number = this.numberOf(word, 0, word.length, false);
    return number < 0 ? NO_POSITIONS : positionsOf(this.postings[number]);
  }

  /**
   * The positions holding a word that contains `piece`, in ascending order; undefined when
   * there would be more than `most` (checking every body is then cheaper than gathering them).
   */
  containing(piece: string, most: number): ArrayLike<number> | undefined {
    this.joinWords();
    const lists: ArrayLike<number>[] = [];
    let total = 0;
    const text = this.vocabulary;
    const starts = this.vocabularyStarts;
    let from = text.indexOf(piece);
    while (from >= 0) {
      const at = lastAtOrBefore(starts, from);
      const list = positionsOf(this.postings[at]);
      if (list.length) {
        lists.push(list);
        total += list.length;
        if (total > most) return undefined;
      }
      if (at + 1 >= starts.length) break;
      from = text.indexOf(piece, starts[at + 1] as number);
    }
    if (lists.length === 1) return lists[0];
    const seen = new Uint8Array(this.covered);
    for (const list of lists) for (let i = 0; i < list.length; i++) seen[list[i] as number] = 1;
    const positions: number[] = [];
    for (let i = 0; i < seen.length; i++) if (seen[i]) positions.push(i);
    return positions;
  }

  /** The number of the word `text` holds from `start` to `end`; a new one when `adding`, else -1. */
  private numberOf(text: string, start: number, end: number, adding: boolean): number {
    const mask = this.slots.length - 1;
    let slot = hashOf(text, start, end) & mask;
    for (;;) {
      const entry = this.slots[slot] as number;
      if (entry === 0) break;
      if (sameText(this.words[entry - 1] as string, text, start, end)) return entry - 1;
      slot = (slot + 1) & mask;
    }
    if (!adding) return -1;
    const number = this.words.length;
    this.words.push(text.slice(start, end));
    this.slots[slot] = number + 1;
    if (this.words.length * 2 > this.slots.length) this.grow();
    return number;
  }

  private grow(): void {
    const slots = new Int32Array(this.slots.length * 2);
    const mask = slots.length - 1;
    this.words.forEach((word, number) => {
      let slot = hashOf(word, 0, word.length) & mask;
      while (slots[slot] !== 0) slot = (slot + 1) & mask;
      slots[slot] = number + 1;
    });
    this.slots = slots;
  }

  /** Brings the joined words up to date with the words seen so far. */
  private joinWords(): void {
    const count = this.words.length;
    if (this.vocabularyCount === count) return;
    const starts = new Int32Array(count);
    let at = 0;
    for (let i = 0; i < count; i++) {
      starts[i] = at;
      at += (this.words[i] as string).length + 1;
    }
    this.vocabulary = this.words.join(SEPARATOR);
    this.vocabularyStarts = starts;
    this.vocabularyCount = count;
  }
}

/** The position of the first entry of an ascending list that is at least `value`. */
function firstAtOrAfter(sorted: ArrayLike<number>, value: number): number {
  let low = 0;
  let high = sorted.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if ((sorted[middle] as number) < value) low = middle + 1;
    else high = middle;
  }
  return low;
}

interface ConversationIndex extends ListIndex<Conversation> {
  byId: Map<Id, Conversation>;
}

interface ThreadIndex extends ListIndex<Thread> {
  byId: Map<Id, Thread>;
  byParentMessage: Map<Id, Thread>;
}

const NONE: readonly Message[] = [];

/** Bodies a search indexes itself before it looks; with more behind, it checks every body. */
const CATCH_UP_IN_SEARCH = 500;
/** Bodies indexed per task in the background. */
const CATCH_UP_SLICE = 1_000;

/**
 * The positions of the only messages that can contain `query`, in ascending order: those of the
 * query's rarest whole word, else of the messages with a word containing its longest piece.
 * Undefined when every body is to be checked: the query has no word, or its piece is in most.
 */
function narrowed(words: WordIndex, query: string, count: number): ArrayLike<number> | undefined {
  let best: ArrayLike<number> | undefined;
  let longestPiece = "";
  forEachWord(query, (word, start) => {
    const whole = start > 0 && start + word.length < query.length;
    if (whole) {
      const positions = words.exactly(word);
      if (!best || positions.length < best.length) best = positions;
    } else if (word.length > longestPiece.length) {
      longestPiece = word;
    }
  });
  if (best) return best;
  return longestPiece ? words.containing(longestPiece, count / 2) : undefined;
}

/** The position of the last entry of an ascending list that is at most `value`. */
function lastAtOrBefore(sorted: ArrayLike<number>, value: number): number {
  let low = 0;
  let high = sorted.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if ((sorted[middle] as number) <= value) low = middle;
    else high = middle - 1;
  }
  return low;
}

function current<T, I extends ListIndex<T>>(
  index: I | undefined,
  list: readonly T[],
  fresh: () => I,
  add: (index: I, entry: T) => void,
): I {
  const usable = index && index.list === list && index.length <= list.length;
  const next = usable ? index : fresh();
  for (let i = next.length; i < list.length; i++) add(next, list[i] as T);
  next.length = list.length;
  return next;
}

export class DocumentIndex {
  private messages: MessageIndex | undefined;
  private conversations: ConversationIndex | undefined;
  private threads: ThreadIndex | undefined;
  private catchingUp = false;
  private caughtUp: Promise<void> = Promise.resolve();

  constructor(private readonly document: LocalDocument) {}

  private doc(): LocalDocument {
    return this.document;
  }

  /**
   * Builds the lookups by id and by conversation now (at load), rather than on the first lookup.
   * The words are indexed once search is first used: until then they would only hold memory,
   * and a search made before they are caught up checks every body instead.
   */
  build(): void {
    this.forgetMessages();
    this.messageIndex();
    this.conversationIndex();
    this.threadIndex();
  }

  /** How many bodies, from the first, have their words indexed. */
  get wordsIndexed(): number {
    return this.messageIndex().words.covered;
  }

  /** Begins indexing the words (when not begun); settles once every body's are indexed. */
  indexWords(): Promise<void> {
    this.indexWordsInBackground();
    return this.caughtUp;
  }

  /** Indexes the words of the bodies not yet covered, a slice per task. */
  private indexWordsInBackground(): void {
    if (this.catchingUp) return;
    this.catchingUp = true;
    this.caughtUp = new Promise((done) => {
      const step = () => {
        const { words, lowered } = this.searchable();
        words.catchUp(lowered, words.covered + CATCH_UP_SLICE);
        if (words.covered < lowered.length) {
          setTimeout(step, 0);
          return;
        }
        this.catchingUp = false;
        done();
      };
      setTimeout(step, 0);
    });
  }

  /** After messages were removed in place: the next lookup indexes them again. */
  forgetMessages(): void {
    this.messages = undefined;
  }

  /** After a message's body was changed in place: search follows the new text. */
  bodyChanged(message: Message): void {
    const index = this.messageIndex();
    const at = index.list.indexOf(message);
    if (at < 0 || at >= index.length) return;
    // A body not lowered yet is lowered from its text as it then is.
    if (at >= index.lowered.length) return;
    const covered = at < index.words.covered;
    if (covered) index.words.remove(at, index.lowered[at] as string);
    index.lowered[at] = (message.body ?? "").toLowerCase();
    if (covered) index.words.add(at, index.lowered[at] as string);
  }

  message(id: Id): Message | undefined {
    return this.messageIndex().byId.get(id);
  }

  /** The conversation's messages in stored (posting) order. Read-only. */
  messagesOf(conversationId: Id): readonly Message[] {
    return this.messageIndex().byConversation.get(conversationId) ?? NONE;
  }

  /** Whether the conversation's messages, in stored order, are also in time order. */
  inTimeOrder(conversationId: Id): boolean {
    return !this.messageIndex().outOfOrder.has(conversationId);
  }

  conversation(id: Id): Conversation | undefined {
    return this.conversationIndex().byId.get(id);
  }

  /** The project of a conversation, or "" when the conversation is unknown. */
  projectOf(conversationId: Id): string {
    return this.conversation(conversationId)?.project_id ?? "";
  }

  /** The thread whose own conversation has this id. */
  thread(id: Id): Thread | undefined {
    return this.threadIndex().byId.get(id);
  }

  /** The thread started under a message. */
  threadUnder(messageId: Id): Thread | undefined {
    return this.threadIndex().byParentMessage.get(messageId);
  }

  /**
   * The messages, in stored order, whose body contains `query` (already lower case) anywhere, as
   * a scan of every body would find them. The words of the query narrow the messages to look at:
   * a word with a separator on both sides within the query is a whole word of every body that
   * contains the query; one at its start or end is part of one. The bodies of those messages
   * are then checked for the whole query.
   */
  messagesContaining(query: string): Message[] {
    const { list, lowered, words } = this.searchable();
    if (query === "") return [...list];
    let candidates: ArrayLike<number> | undefined;
    if (lowered.length - words.covered <= CATCH_UP_IN_SEARCH) {
      words.catchUp(lowered, lowered.length);
      candidates = narrowed(words, query, list.length);
    } else {
      this.indexWordsInBackground();
    }
    const found: Message[] = [];
    if (!candidates) {
      for (let i = 0; i < list.length; i++) {
        if (lowered[i]?.includes(query)) found.push(list[i] as Message);
      }
      return found;
    }
    for (let at = 0; at < candidates.length; at++) {
      const i = candidates[at] as number;
      if (lowered[i]?.includes(query)) found.push(list[i] as Message);
    }
    return found;
  }

  /** The message index with every body lowered, for search. */
  private searchable(): MessageIndex {
    const index = this.messageIndex();
    const { list, lowered } = index;
    for (let i = lowered.length; i < index.length; i++) {
      lowered.push((list[i]?.body ?? "").toLowerCase());
    }
    return index;
  }

  private messageIndex(): MessageIndex {
    this.messages = current(
      this.messages,
      this.doc().messages,
      () => ({
        list: this.doc().messages,
        length: 0,
        byId: new Map(),
        byConversation: new Map(),
        outOfOrder: new Set<Id>(),
        lowered: [],
        words: new WordIndex(),
      }),
      (index, message) => {
        index.byId.set(message.id, message);
        const list = index.byConversation.get(message.conversation_id);
        const last = list?.at(-1);
        if (last && last.created_at > message.created_at)
          index.outOfOrder.add(message.conversation_id);
        if (list) list.push(message);
        else index.byConversation.set(message.conversation_id, [message]);
      },
    );
    return this.messages;
  }

  private conversationIndex(): ConversationIndex {
    this.conversations = current(
      this.conversations,
      this.doc().conversations,
      () => ({ list: this.doc().conversations, length: 0, byId: new Map() }),
      (index, conversation) => {
        if (!index.byId.has(conversation.id)) index.byId.set(conversation.id, conversation);
      },
    );
    return this.conversations;
  }

  private threadIndex(): ThreadIndex {
    this.threads = current(
      this.threads,
      this.doc().threads,
      () => ({ list: this.doc().threads, length: 0, byId: new Map(), byParentMessage: new Map() }),
      (index, thread) => {
        if (!index.byId.has(thread.id)) index.byId.set(thread.id, thread);
        if (!index.byParentMessage.has(thread.parent_message_id)) {
          index.byParentMessage.set(thread.parent_message_id, thread);
        }
      },
    );
    return this.threads;
  }
}

const indexes = new WeakMap<LocalDocument, DocumentIndex>();

/** The index of a document, made on first use. */
export function indexOf(doc: LocalDocument): DocumentIndex {
  let index = indexes.get(doc);
  if (!index) {
    index = new DocumentIndex(doc);
    indexes.set(doc, index);
  }
  return index;
}
