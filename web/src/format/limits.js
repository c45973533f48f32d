// The limits of the message file, the same numbers as the program's.

export const MAX_MESSAGE_FILE_SIZE = 16 * 1024 * 1024;
// A received text with an armored block: the Base64 of the largest message
// file twice over (room for line ends, quoting and white space on every
// line), plus 1 MiB of text around the block.
export const MAX_ARMORED_TEXT_SIZE = Math.floor((MAX_MESSAGE_FILE_SIZE + 2) / 3) * 4 * 2 + 1024 * 1024;
export const MIN_MESSAGE_FILE_LENGTH = 12;
export const HEADER_LENGTH_OFFSET = 11;
export const MAX_CONTAINER_OUTPUT = 4 * 1024 * 1024;
export const MAX_WINDOW_LOG = 23;
export const MAX_TEXT_BYTES = 99999;
export const MAX_APPENDED_FILE_BYTES = 2027520;
export const MAX_NAME_CHARACTERS = 990;
export const MAX_NAME_BYTES = 999;
export const MAX_SAVED_NAME_BYTES = 248;
export const FILLER_MIN_LENGTH = 20000;
export const FILLER_MAX_LENGTH = 50000;
export const DIGEST_LENGTH = 32;
export const MIN_KEY_CHARACTERS = 16;
export const MAX_KEY_CHARACTERS = 64;
export const NEUTRAL_FILE_NAME = "appended-file";
