// The chat area of the online service double: chats, their messages and participants, the screen
// control, the exports, the public card, feed and state, and the push channels' authorisation.
// Lists come oldest first. State changes are pushed to the push double when one is attached.
import { crc32 } from 'node:zlib';
import { channelAuth } from './push-double.mjs';

const QR_SVG = (text) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="240" height="240" viewBox="0 0 24 24"><rect width="24" height="24" fill="#fff"/><path d="M1 1h7v7H1zM16 1h7v7h-7zM1 16h7v7H1zM10 10h4v4h-4z" fill="#000"/><title>${text}</title></svg>`;

/** A ZIP archive with each entry stored uncompressed; enough for the pages, which pass it through. */
export function zipOf(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, data } of entries) {
    const nameBytes = Buffer.from(name, 'utf8');
    const bytes = Buffer.from(data);
    const crc = crc32(bytes);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0x0800, 6);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(bytes.length, 18);
    local.writeUInt32LE(bytes.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(bytes.length, 20);
    central.writeUInt32LE(bytes.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, bytes);
    centrals.push(central, nameBytes);
    offset += 30 + nameBytes.length + bytes.length;
  }
  const centralSize = centrals.reduce((n, b) => n + b.length, 0);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(centralSize, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, ...centrals, end]);
}

const csvCell = (value) => `"${String(value ?? '').replace(/"/g, '""')}"`;
const clampLength = (value) => Math.min(2000, Math.max(1, Math.trunc(Number(value) || 1)));

export function chatModule({ guestBase = 'https://chat.tarvelo.example' } = {}) {
  return (ctx) => {
    const sessions = new Map();
    let nextId = 1;
    let nextMessageId = 100;
    let nextParticipantId = 1;
    let clock = Date.parse('2026-06-20T18:00:00Z');
    const now = () => new Date((clock += 60_000)).toISOString();

    const push = (channel, event, data) => ctx.push?.trigger(channel, event, data);
    const publicChannel = (s) => `public-chat.${s.publicCode}`;
    const moderationChannel = (s) => `private-chat.moderation.${s.id}`;

    const view = (s) => {
      const { messages, participants, ...rest } = s;
      return { ...rest, messagesCount: messages.length };
    };
    const moderationView = (s, m) => ({ ...m, participant: { name: participantOf(s, m).name } });
    const publicView = (s, m) => {
      const { participantId, rejectReason, ...rest } = m;
      return { ...rest, participantName: participantOf(s, m).name };
    };
    const participantOf = (s, m) => s.participants.find((p) => p.id === m.participantId);

    function session(params, send) {
      const s = sessions.get(Number(params.id));
      if (!s) send(404, { message: 'Чат не найден' });
      return s;
    }
    function byCode(params, send) {
      const s = [...sessions.values()].find((x) => x.publicCode === params.code);
      if (!s) send(404, { message: 'Чат не найден' });
      return s;
    }
    function message(s, params, send) {
      const m = s.messages.find((x) => x.id === Number(params.mid));
      if (!m) send(404, { message: 'Сообщение не найдено' });
      return m;
    }
    function setScreen(s, mode, payload = null) {
      s.screen = { mode, revision: s.screen.revision + 1, payload };
      return s.screen;
    }
    function screenChanged(s) {
      push(publicChannel(s), 'ScreenStateChanged', { screen: s.screen });
      push(moderationChannel(s), 'ScreenStateChanged', { screen: s.screen });
    }
    function publish(s, m) {
      m.status = 'approved';
      m.isPublic = true;
      push(publicChannel(s), 'MessageApprovedPublic', { message: publicView(s, m) });
    }

    const chat = (handler) => (req) => {
      const s = session(req.params, req.send);
      return s && handler(s, req);
    };
    const ok = (send) => send(200, { data: { ok: true } });
    const messageAction = (handler) =>
      chat((s, req) => {
        const m = message(s, req.params, req.send);
        if (!m) return;
        handler(s, m, req);
        ok(req.send);
      });

    const controls = {
      chatSessions: sessions,
      /** A guest writes, as the guests' page would. */
      guestMessage(code, { name = 'Гость', body = '', type = 'message', attachments = [] } = {}) {
        const s = [...sessions.values()].find((x) => x.publicCode === code);
        if (!s) throw new Error(`no chat ${code}`);
        let p = s.participants.find((x) => x.name === name);
        if (!p)
          s.participants.push(
            (p = { id: nextParticipantId++, name, bannedAt: null, bannedReason: null, messageCount: 0 }),
          );
        if (p.bannedAt) return null;
        p.messageCount += 1;
        const m = {
          id: nextMessageId++,
          status: 'pending',
          isPublic: false,
          type,
          body,
          attachments,
          participantId: p.id,
          createdAt: now(),
        };
        s.messages.push(m);
        push(moderationChannel(s), 'MessageCreated', { message: moderationView(s, m) });
        if (s.moderation === 'off') publish(s, m);
        return m;
      },
      /**
       * Guests write `perSecond` messages a second for `seconds`, evenly over each second, as a
       * flooded chat would. Resolves with how many were written, over how many milliseconds, and
       * the last one's id.
       */
      guestFlood(code, { perSecond, seconds, body = (n) => `Сообщение ${n}` }) {
        const total = Math.round(perSecond * seconds);
        const started = performance.now();
        let written = 0;
        let lastId = null;
        return new Promise((resolve) => {
          const tick = () => {
            const due = Math.min(total, Math.floor(((performance.now() - started) * perSecond) / 1000));
            for (; written < due; written += 1)
              lastId =
                controls.guestMessage(code, { name: `Гость ${written % 50}`, body: body(written) })?.id ?? lastId;
            if (written < total) setTimeout(tick, 5);
            else resolve({ written, ms: performance.now() - started, lastId });
          };
          tick();
        });
      },
    };

    const routes = [
      {
        method: 'GET',
        path: '/chat',
        auth: true,
        handle: ({ send }) => send(200, { data: [...sessions.values()].map(view) }),
      },
      {
        method: 'POST',
        path: '/chat',
        auth: true,
        handle: ({ body, send }) => {
          const title = String(body.title ?? '').trim();
          if (!title) return send(422, { message: 'Укажите название чата' });
          const id = nextId++;
          const publicCode = `c${id}${Math.random().toString(36).slice(2, 6)}`;
          const s = {
            id,
            title,
            publicCode,
            status: 'draft',
            screen: { mode: 'welcome_qr', revision: 0, payload: null },
            guestUrl: `${guestBase}/c/${publicCode}/`,
            welcomeMessage: null,
            moderation: body.moderation === 'off' ? 'off' : 'manual',
            allowQuestions: true,
            maxMessageLength: 500,
            theme: {},
            messages: [],
            participants: [],
          };
          sessions.set(id, s);
          send(201, { data: view(s) });
        },
      },
      { method: 'GET', path: '/chat/:id', auth: true, handle: chat((s, { send }) => send(200, { data: view(s) })) },
      {
        method: 'POST',
        path: '/chat/:id',
        auth: true,
        handle: chat((s, { query, body, send }) => {
          if (query.get('_method') !== 'patch') return send(405, { message: 'Метод не поддерживается' });
          if (typeof body.title === 'string' && body.title.trim()) s.title = body.title.trim();
          if (typeof body.welcome_message === 'string') s.welcomeMessage = body.welcome_message;
          if (body.moderation === 'manual' || body.moderation === 'off') s.moderation = body.moderation;
          if (typeof body.allow_questions === 'boolean') s.allowQuestions = body.allow_questions;
          if (body.max_message_length !== undefined) s.maxMessageLength = clampLength(body.max_message_length);
          if (body.theme && typeof body.theme === 'object') s.theme = body.theme;
          ok(send);
        }),
      },
      {
        method: 'POST',
        path: '/chat/:id/status',
        auth: true,
        handle: chat((s, { body, send }) => {
          if (!['live', 'paused', 'finished'].includes(body.status))
            return send(422, { message: 'Неизвестный статус' });
          s.status = body.status;
          if (body.status === 'finished') setScreen(s, 'closed');
          const data = { status: s.status, screen: s.screen };
          push(publicChannel(s), 'ChatStatusChanged', data);
          push(moderationChannel(s), 'ChatStatusChanged', data);
          ok(send);
        }),
      },
      {
        method: 'GET',
        path: '/chat/:id/messages',
        auth: true,
        handle: chat((s, { query, send }) => {
          const filter = query.get('filter') ?? 'all';
          const list = s.messages.filter((m) => filter === 'all' || m.status === filter);
          const limit = Number(query.get('limit'));
          const newest = Number.isSafeInteger(limit) && limit > 0 ? list.slice(-limit) : list;
          send(200, { data: newest.map((m) => moderationView(s, m)) });
        }),
      },
      {
        method: 'POST',
        path: '/chat/:id/messages/:mid/approve',
        auth: true,
        handle: messageAction((s, m) => {
          publish(s, m);
          push(moderationChannel(s), 'MessageModerated', { message: moderationView(s, m) });
        }),
      },
      {
        method: 'POST',
        path: '/chat/:id/messages/:mid/approve-show',
        auth: true,
        handle: messageAction((s, m) => {
          publish(s, m);
          setScreen(s, 'highlighted_message', { messageId: m.id });
          push(moderationChannel(s), 'MessageModerated', { message: moderationView(s, m), screen: s.screen });
          push(publicChannel(s), 'ScreenStateChanged', { screen: s.screen });
        }),
      },
      {
        method: 'POST',
        path: '/chat/:id/messages/:mid/reject',
        auth: true,
        handle: messageAction((s, m, { body }) => {
          m.status = 'rejected';
          m.isPublic = false;
          m.rejectReason = String(body.reason ?? '');
          const onScreen = s.screen.payload?.messageId === m.id;
          if (onScreen) setScreen(s, 'wall');
          push(moderationChannel(s), 'MessageRejected', { message: moderationView(s, m), screen: s.screen });
          if (onScreen) push(publicChannel(s), 'ScreenStateChanged', { screen: s.screen });
        }),
      },
      {
        method: 'POST',
        path: '/chat/:id/messages/:mid/highlight',
        auth: true,
        handle: chat((s, { params, send }) => {
          const m = message(s, params, send);
          if (!m) return;
          if (m.status !== 'approved') return send(422, { message: 'Сообщение ещё не опубликовано' });
          setScreen(
            s,
            m.type === 'question' ? 'question' : 'highlighted_message',
            m.type === 'question' ? { questionId: m.id } : { messageId: m.id },
          );
          screenChanged(s);
          ok(send);
        }),
      },
      {
        method: 'POST',
        path: '/chat/:id/screen/wall',
        auth: true,
        handle: chat((s, { send }) => (setScreen(s, 'wall'), screenChanged(s), ok(send))),
      },
      {
        method: 'POST',
        path: '/chat/:id/screen/clear',
        auth: true,
        handle: chat((s, { send }) => (setScreen(s, 'welcome_qr'), screenChanged(s), ok(send))),
      },
      {
        method: 'GET',
        path: '/chat/:id/participants',
        auth: true,
        handle: chat((s, { send }) => send(200, { data: s.participants })),
      },
      {
        method: 'POST',
        path: '/chat/:id/participants/:pid/block',
        auth: true,
        handle: chat((s, { params, body, send }) => {
          const p = s.participants.find((x) => x.id === Number(params.pid));
          if (!p) return send(404, { message: 'Участник не найден' });
          p.bannedAt = now();
          p.bannedReason = String(body.reason ?? '') || null;
          push(moderationChannel(s), 'ParticipantBanned', { participant: p });
          ok(send);
        }),
      },
      {
        method: 'POST',
        path: '/chat/:id/participants/:pid/unblock',
        auth: true,
        handle: chat((s, { params, send }) => {
          const p = s.participants.find((x) => x.id === Number(params.pid));
          if (!p) return send(404, { message: 'Участник не найден' });
          p.bannedAt = null;
          p.bannedReason = null;
          ok(send);
        }),
      },
      {
        method: 'GET',
        path: '/chat/:id/export',
        auth: true,
        handle: chat((s, { sendBytes }) => {
          const rows = [
            ['id', 'status', 'author', 'text', 'created_at'],
            ...s.messages.map((m) => [m.id, m.status, participantOf(s, m).name, m.body, m.createdAt]),
          ];
          sendBytes(
            Buffer.from('\ufeff' + rows.map((r) => r.map(csvCell).join(';')).join('\r\n') + '\r\n', 'utf8'),
            'text/csv; charset=utf-8',
          );
        }),
      },
      {
        method: 'GET',
        path: '/chat/:id/export/photos',
        auth: true,
        handle: chat((s, { sendBytes }) => {
          const photos = s.messages.flatMap((m) =>
            (m.attachments ?? [])
              .filter((a) => a.available !== false)
              .map((a) => ({ name: `Фото/${m.id}-${a.id}.txt`, data: `photo ${a.url}` })),
          );
          sendBytes(
            zipOf([...photos, { name: 'Памятка.txt', data: `Фотографии чата «${s.title}»\n` }]),
            'application/zip',
          );
        }),
      },
      {
        method: 'GET',
        path: '/chat/c/:code',
        handle: ({ params, send }) => {
          const s = byCode(params, send);
          if (s) send(200, { data: view(s) });
        },
      },
      {
        method: 'GET',
        path: '/chat/c/:code/messages',
        handle: ({ params, query, send }) => {
          const s = byCode(params, send);
          if (!s) return;
          const after = Number(query.get('after_id') ?? 0) || 0;
          const list = s.messages.filter((m) => m.status === 'approved' && m.isPublic && m.id > after);
          const limit = Number(query.get('limit'));
          const newest = Number.isSafeInteger(limit) && limit > 0 ? list.slice(-limit) : list;
          send(200, { data: newest.map((m) => publicView(s, m)) });
        },
      },
      {
        method: 'POST',
        path: '/chat/c/:code/messages',
        handle: ({ params, body, send }) => {
          const s = byCode(params, send);
          if (!s) return;
          if (s.status !== 'live') return send(423, { message: 'Приём сообщений остановлен' });
          const m = controls.guestMessage(s.publicCode, {
            name: String(body.name ?? 'Гость'),
            body: String(body.body ?? '').slice(0, s.maxMessageLength),
            type: body.type === 'question' ? 'question' : 'message',
          });
          if (!m) return send(403, { message: 'Вы заблокированы' });
          send(201, { data: { id: m.id, status: m.status } });
        },
      },
      {
        method: 'GET',
        path: '/chat/c/:code/state',
        handle: ({ params, send }) => {
          const s = byCode(params, send);
          if (s) send(200, { data: s.screen });
        },
      },
      {
        method: 'GET',
        path: '/chat/c/:code/qr',
        handle: ({ params, send, sendBytes }) => {
          const s = byCode(params, send);
          if (s) sendBytes(Buffer.from(QR_SVG(s.publicCode)), 'image/svg+xml');
        },
      },
      {
        method: 'GET',
        path: '/chat/site-qr',
        handle: ({ sendBytes }) => sendBytes(Buffer.from(QR_SVG('site')), 'image/svg+xml'),
      },
      {
        method: 'POST',
        path: '/broadcasting/auth',
        auth: true,
        handle: ({ body, send }) => {
          const channel = String(body.channel_name ?? '');
          const socketId = String(body.socket_id ?? '');
          const match = /^private-chat\.moderation\.(\d+)$/.exec(channel);
          if (!match || !sessions.has(Number(match[1])) || !/^\d+\.\d+$/.test(socketId))
            return send(403, { message: 'Forbidden' });
          send(200, { auth: channelAuth(socketId, channel, ctx.push?.key, ctx.push?.secret) });
        },
      },
    ];
    return { routes, controls };
  };
}
