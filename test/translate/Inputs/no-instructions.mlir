// No instructions: only a constant.
%a0 = mavo.constant #mavotest.a0
