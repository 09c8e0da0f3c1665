#pragma once
// The game's outlets for the chat lines its messages show: posted to the
// interface's chat lines, texts from the string table, the interface
// sounds; and the chat box's local echo of a line its player sends.

class ZVWorldExecution;

void ZVInstallChatOutlets(ZVWorldExecution& execution);
