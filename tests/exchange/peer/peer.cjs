// The hospital's system in the tests, built on an independent HL7 library.
//   node peer.cjs listen PORT ANSWER FILE   MLLP listener on 127.0.0.1; ANSWER is AA, AE or none.
//                                           Each message received is appended to FILE as one JSON
//                                           line before it is answered; prints "listening" when ready.
//   node peer.cjs parse FILE                Parses each message of FILE (JSON lines) and prints what
//                                           the receiving system reads from it, one JSON line each.
'use strict';
const fs = require('fs');
const { Hl7Server } = require('@medplum/hl7');
const { Hl7Message } = require('@medplum/core');

function listen(port, answer, file) {
  const server = new Hl7Server((connection) => {
    connection.addEventListener('message', ({ message }) => {
      fs.appendFileSync(file, JSON.stringify(message.toString()) + '\n');
      if (answer === 'none') return;
      const ack = message.buildAck({ ackCode: answer });
      if (answer !== 'AA') ack.getSegment('MSA').setField(3, 'Patient unknown');
      connection.send(ack);
    });
  });
  server.start(Number(port), 'utf-8');
  setTimeout(() => console.log('listening'), 200);
  process.on('SIGTERM', () => process.exit(0));
}

function field(segment, index) {
  const f = segment && segment.getField(index);
  return f ? f.toString() : '';
}

function component(segment, index, part) {
  const f = segment && segment.getField(index);
  return f ? f.getComponent(part) : '';
}

// The receiving side's reading of HL7 escape sequences in a text.
function decode(text) {
  const map = { F: '|', S: '^', T: '&', R: '~', E: '\\' };
  return text.replace(/\\([^\\]*)\\/g, (all, seq) =>
    seq in map ? map[seq] : seq.startsWith('X') ? Buffer.from(seq.slice(1), 'hex').toString('latin1') : all);
}

function parse(file) {
  for (const line of fs.readFileSync(file, 'utf8').split('\n').filter(Boolean)) {
    const msg = Hl7Message.parse(JSON.parse(line));
    const msh = msg.getSegment('MSH');
    const pid = msg.getSegment('PID');
    const pv1 = msg.getSegment('PV1');
    const obr = msg.getSegment('OBR');
    console.log(JSON.stringify({
      controlId: field(msh, 10),
      charset: field(msh, 18),
      type: field(msh, 9),
      facility: decode(component(msh, 4, 1)),
      patientId: decode(component(pid, 3, 1)),
      name: decode(component(pid, 5, 1)),
      sex: field(pid, 8),
      department: decode(component(pv1, 3, 1)),
      bed: decode(component(pv1, 3, 3)),
      doctor: decode(component(pv1, 7, 2)),
      sample: decode(component(obr, 3, 1)),
      status: field(obr, 25),
      items: msg.getAllSegments('OBX').map((obx) => ({
        type: field(obx, 2),
        loinc: component(obx, 3, 1),
        code: component(obx, 3, 4),
        value: decode(component(obx, 5, 1)),
        unit: decode(component(obx, 6, 1)),
        range: decode(component(obx, 7, 1)),
        flag: field(obx, 8),
        status: field(obx, 11),
      })),
    }));
  }
}

const [command, ...args] = process.argv.slice(2);
if (command === 'listen') listen(...args);
else if (command === 'parse') parse(...args);
else { console.error('usage: peer.cjs listen PORT ANSWER FILE | parse FILE'); process.exit(2); }
