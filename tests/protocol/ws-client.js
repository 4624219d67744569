'use strict';
// Drives the server with a WebSocket client written elsewhere (the ws
// module): a request and its reply, a reply larger than one frame, a value
// that is no UTF-8 and one that is, a ping and a closing handshake. Prints one line per step; exits 0 when all pass.
//
//   node ws-client.js PORT EXPECTED_PORTS_REPLY LARGE_REQUEST LARGE_REPLY_LENGTH

const WebSocket = require('ws');

const [port, portsReply, largeRequest, largeLength] = process.argv.slice(2);
const fail = (why) => {
  console.log('FAIL ' + why);
  process.exit(1);
};
const timer = setTimeout(() => fail('timed out'), 20000);

const ws = new WebSocket('ws://127.0.0.1:' + port + '/');
let text = '';
let messages = 0;
let step = 'ports';

ws.on('error', (error) => fail('error ' + error.message));
ws.on('open', () => ws.send('GET /MANAGEMENT/NETWORK/PROTOCOL.*\r\n'));
ws.on('message', (data, isBinary) => {
  if (step === 'utf8') {
    // The byte 0xFF may only come in a binary message; the connection
    // survives it, and a valid text still comes as text.
    if (!isBinary && data.includes(0xff)) {
      fail('0xFF in a text message');
    }
    if (!isBinary && data.toString().includes('Caf\u00e9')) {
      console.log('utf8 ok');
      step = 'ping';
      ws.ping('beat');
    }
    return;
  }
  if (isBinary) {
    fail('binary message');
  }
  text += data.toString();
  messages += 1;
  if (step === 'ports' && text.length >= portsReply.length) {
    if (text !== portsReply) {
      fail('ports reply ' + JSON.stringify(text));
    }
    console.log('ports ok');
    step = 'large';
    text = '';
    messages = 0;
    ws.send(largeRequest);
  } else if (step === 'large' && text.length >= Number(largeLength)) {
    if (text.length !== Number(largeLength) || !text.endsWith('\r\n')) {
      fail('large reply of ' + text.length);
    }
    console.log('large ok in ' + messages + ' messages');
    step = 'utf8';
    ws.send(Buffer.from('OPEN /T\r\nSET /T.Text=E\xffF\r\nGET /T.Text\r\n', 'latin1'));
    ws.send('SET /T.Text=Caf\u00e9\r\n');
  }
});
ws.on('pong', (data) => {
  if (step !== 'ping' || data.toString() !== 'beat') {
    fail('pong ' + JSON.stringify(data.toString()));
  }
  console.log('pong ok');
  step = 'close';
  ws.close(1000, 'done');
});
ws.on('close', (code) => {
  if (step !== 'close' || code !== 1000) {
    fail('close ' + code + ' in step ' + step);
  }
  console.log('close ok');
  clearTimeout(timer);
  process.exit(0);
});
