// The account area of the online service double: registration, login, logout and the profile.
// Tokens it issues join the double's accepted tokens, and logout takes them back.
import { randomBytes } from 'node:crypto';

export const TEST_OPERATOR = { name: 'Оператор', email: 'operator@tarvelo.test', password: 'secret-123' };

const required = (body, fields) => fields.find((field) => typeof body[field] !== 'string' || body[field].trim() === '');

export function accountModule({ users = [TEST_OPERATOR] } = {}) {
  return (ctx) => {
    const accounts = new Map(users.map((user) => [user.email, { ...user }]));
    const sessions = new Map();
    /** What each login and registration said about the device it came from. */
    const devices = [];

    const issue = (account, body) => {
      const token = `tok-${randomBytes(12).toString('hex')}`;
      sessions.set(token, account.email);
      ctx.tokens.push(token);
      devices.push({
        email: account.email,
        device_uid: body.device_uid,
        platform: body.platform,
        host_version: body.host_version,
      });
      return { data: { token, user: { name: account.name, email: account.email } } };
    };
    const bearer = (authorization) => (authorization ?? '').replace(/^Bearer /, '');
    const missing = (send, field) =>
      send(422, { message: `Поле ${field} обязательно.`, errors: { [field]: ['required'] } });

    return {
      controls: {
        accounts,
        devices,
        /** The token a login gave, so a test can call as that account. */
        tokenOf: (email) => [...sessions].find(([, owner]) => owner === email)?.[0] ?? null,
      },
      routes: [
        {
          method: 'POST',
          path: '/auth/login',
          handle: ({ body, send }) => {
            const field = required(body, ['email', 'password']);
            if (field) return missing(send, field);
            const account = accounts.get(body.email);
            if (!account || account.password !== body.password)
              return send(401, { message: 'Неверный e-mail или пароль' });
            send(200, issue(account, body));
          },
        },
        {
          method: 'POST',
          path: '/auth/register',
          handle: ({ body, send }) => {
            const field = required(body, ['name', 'email', 'password']);
            if (field) return missing(send, field);
            if (!/^[^@\s]+@[^@\s]+$/.test(body.email)) return send(422, { message: 'Некорректный e-mail.' });
            if (accounts.has(body.email)) return send(422, { message: 'Этот e-mail уже зарегистрирован.' });
            const account = { name: body.name, email: body.email, password: body.password };
            accounts.set(account.email, account);
            send(201, issue(account, body));
          },
        },
        {
          method: 'POST',
          path: '/auth/logout',
          auth: true,
          handle: ({ authorization, send }) => {
            const token = bearer(authorization);
            sessions.delete(token);
            const index = ctx.tokens.indexOf(token);
            if (index >= 0) ctx.tokens.splice(index, 1);
            send(200, { data: null });
          },
        },
        {
          method: 'GET',
          path: '/me',
          auth: true,
          handle: ({ authorization, send }) => {
            const account = accounts.get(sessions.get(bearer(authorization)));
            if (!account) return send(401, { message: 'Unauthenticated.' });
            send(200, { data: { name: account.name, email: account.email } });
          },
        },
      ],
    };
  };
}
