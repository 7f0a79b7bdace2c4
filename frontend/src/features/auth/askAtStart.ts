// Imported first by the entry module, so that the question leaves before the
// rest of the interface (React included) is evaluated.
import { askAuthStateAtStart } from './authStateAtStart';

askAuthStateAtStart();
