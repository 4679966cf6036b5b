// Debug adapter protocol frames by hand, for tests that drive a dcterm --dap
// process of their own (its pid for signals, bytes no client would send).
'use strict';

function frame(body) {
  return `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
}

// Collects the adapter's messages as they arrive.
function reader(stream) {
  let buffer = Buffer.alloc(0);
  const messages = [];
  const waiting = [];
  const settle = () => {
    for (let i = waiting.length - 1; i >= 0; --i) {
      if (!waiting[i].ready()) continue;
      waiting[i].resolve();
      waiting.splice(i, 1);
    }
  };
  stream.on('data', (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    for (;;) {
      const end = buffer.indexOf('\r\n\r\n');
      if (end < 0) break;
      const length = Number(/Content-Length: (\d+)/.exec(buffer.subarray(0, end).toString())[1]);
      if (buffer.length < end + 4 + length) break;
      messages.push(JSON.parse(buffer.subarray(end + 4, end + 4 + length).toString()));
      buffer = buffer.subarray(end + 4 + length);
    }
    settle();
  });
  const when = (ready) => new Promise((resolve) => {
    if (ready()) resolve();
    else waiting.push({ ready, resolve });
  });
  return {
    messages,
    until: (count) => when(() => messages.length >= count),
    // The first message for which test holds.
    first: async (test) => {
      await when(() => messages.some(test));
      return messages.find(test);
    },
  };
}

module.exports = { frame, reader };
